#pragma once

#include "bench/quality/PlanarAudio.h"

#include <string>

namespace vendril::quality
{
/** Writes outputs as 32-bit float WAV files so a run can be listened to or inspected. */
class WavDump
{
public:
    /** Writes the audio to the path; false when the file cannot be written. */
    static bool write (const std::string& path, const PlanarAudio& audio, double sampleRate);
};
} // namespace vendril::quality
