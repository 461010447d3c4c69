#pragma once

#include "tools/corpus/CorpusEntry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vendril::corpus
{
/** Real acoustic recordings that a Debian package ships: the spoken channel names of alsa-utils'
    speaker test (48 kHz mono), converted to 44.1 kHz with a windowed-sinc interpolator. A
    recording has no tempo and no ground truth for its onsets. */
class RecordingMaker
{
public:
    explicit RecordingMaker (const juce::File& soundFolder);

    /** Every recording found; the files that are missing go to `missing`. */
    std::vector<CorpusEntry> makeRecordings (juce::StringArray& missing);

private:
    juce::File soundFolder;
    juce::AudioFormatManager formats;
};
} // namespace vendril::corpus
