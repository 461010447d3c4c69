#pragma once

#include "player/sources/stretch/StretchEngine.h"

#include <memory>

namespace hrbControllableAudio
{
/** Makes the time-stretch engines of the player's engine modes: 10 "Pro V3" and 11 "Efficient V3"
    (V3 family), 0 "Pro", 2 "Efficient" and 1 "Transient" (Pro family). The time-stretch source
    makes every engine through one of these, so tests can hand it engines of their own. */
class StretchEngineFactory
{
public:
    virtual ~StretchEngineFactory() = default;

    /** Makes an engine for output blocks of at most blockSize frames. Returns 0 with the engine in
        `out`, or the factory's status code with `out` empty: DspStatus::badArgument for a mode
        this build has no engine for or a refused block size, badSampleRate, badChannelCount,
        outOfMemory. Allocates; never call it on the audio thread. */
    virtual int makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<StretchEngine>& out) = 0;
};
} // namespace hrbControllableAudio
