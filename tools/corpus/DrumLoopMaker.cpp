/*
 * Renders drum loops from step patterns and recorded kit samples, and notes the frame where each
 * hit starts. makeLoops walks the table from loops, skips those whose kit folder is absent and
 * hands the others to render, which fetches each voice's sample through loadSample and mixes it in
 * at the steps of its pattern. Audio and onsets are filled in the same pass, so they cannot drift
 * apart. Positions are frames at 44.1 kHz throughout, and a sample at another rate is refused.
 */
#include "tools/corpus/DrumLoopMaker.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vendril::corpus
{
namespace
{
/** A sample starts where it first reaches 1/1000 of its peak (-60 dB): the leading frames
    below that are the recording's own silence. */
constexpr float audibleFraction = 0.001f;

// Maps a pattern character to the gain of its hit. A character without a case, such as the dot,
// gives exactly 0, which render takes as a rest. An 'r' also makes render add a second hit half a
// step later.
float stepGain (char step)
{
    switch (step)
    {
        case 'X': return 1.0f;
        case 'x': return 0.6f;
        case 'g': return 0.12f;
        case 'r': return 0.45f;
        default: return 0.0f;
    }
}
} // namespace

DrumLoopMaker::DrumLoopMaker (const juce::File& folder)
    : drumkitFolder (folder)
{
    // Until the formats are registered, loadSample would find no reader for a file.
    formats.registerBasicFormats();
}

// After name and kit, a row gives tempo, bars, channels, lead frames and swing, then the voices as
// file, pattern and pan. render counts sixteen steps to a bar, so a two-bar pattern has 32
// characters.
std::vector<DrumLoopMaker::Loop> DrumLoopMaker::loops()
{
    // Kits recorded at 44.1 kHz only, so no sample is resampled. Tempi 85 to 175 BPM; loops open
    // on a kick, a hi-hat, a snare pickup, a ghost note, a clap and hand drums.
    return {
        { "rock-kick-120", "GMRockKit", 120.0, 1, 1, 0, 0.0, { { "Kick-Hard.wav", "X.....x.X.......", 0.0f }, { "Snare-Hard.wav", "....X.......X...", 0.0f }, { "HatClosed-Med.wav", "x.x.x.x.x.x.x.x.", 0.0f } } },
        { "pearl-hat-swing-96", "The Black Pearl 1.0", 96.0, 2, 2, 1031, 0.6, { { "SabianHatClosed-Med.wav", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 0.5f }, { "PearlKick-Hard.wav", "..X.....X.X.......X.....X.......", -0.1f }, { "PearlSnare-Hard.wav", "....X.......X.......X.......X.gg", 0.2f } } },
        { "tr808-long-kick-90", "TR808EmulationKit", 90.0, 1, 1, 0, 0.0, { { "808_Kick_Long.flac", "X.......X.X.....", 0.0f }, { "808_Snare_1.flac", "....X.......X...", 0.0f }, { "808_Hat_Closed.flac", "..x...x...x...x.", 0.0f } } },
        { "tr808-pickup-140", "TR808EmulationKit", 140.0, 2, 2, 2703, 0.0, { { "808_Snare_2.flac", "x...X.......X.......X.......X.xx", 0.3f }, { "808_Kick_Short.flac", "..X.......X.X.....X.......X.....", 0.0f }, { "808_Hat_Closed.flac", "....x.x.x.x.x.x.x.x.x.x.x.x.x.x.", -0.5f } } },
        { "colombo-ghost-85", "ColomboAcousticDrumkit", 85.0, 1, 2, 4353, 0.0, { { "snare-opaque-normal-mic-normal_shot3.flac", "g...X..g.g..X..g", 0.0f }, { "bassdrum-4mics-br-stereo-normal3.flac", "..X.....XX......", 0.0f }, { "hihat-closed-4.flac", "..x.x.x.x.x.x.x.", 0.0f } } },
        { "colombo-open-hat-110", "ColomboAcousticDrumkit", 110.0, 2, 2, 181, 0.0, { { "bassdrum-4mics-br-stereo-normal3.flac", "X.......X.X.....X.......X.X.....", 0.0f }, { "snare-opaque-normal-mic-rimshot2.flac", "....X.......X.......X.......X...", 0.0f }, { "hihat-closed-1.flac", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x...", 0.0f }, { "hihat-open-1.flac", "..............................X.", 0.0f } } },
        { "electric-roll-175", "ElectricEmpireKit", 175.0, 2, 1, 0, 0.0, { { "EE_Kick_Hard_1.flac", "X.....X...X.....X.....X.........", 0.0f }, { "EE_Snare_1.flac", "....X.......X.......X.....rrrrrr", 0.0f }, { "EE_Hat_Cl_Bs.flac", "x.x.x.x.x.x.x.x.x.x.x.x.x.......", 0.0f } } },
        { "electric-hat-128", "ElectricEmpireKit", 128.0, 1, 2, 1673, 0.0, { { "EE_Hat_Cl_Dirty.flac", "x.x.x.x.x.x.x.x.", 0.6f }, { "EE_Kick_Low_1.flac", "..X.....X.X.....", 0.0f }, { "EE_Clap.flac", "......X.......X.", -0.4f } } },
        { "hardelectro-offbeat-126", "HardElectro1", 126.0, 1, 2, 557, 0.0, { { "PowR_BD_1.flac", "X...X...X...X...", 0.0f }, { "Hard_Hse_OHH_1.flac", "..x...x...x...x.", 0.0f }, { "Clap_1.flac", "....X.......X...", 0.0f } } },
        { "hardelectro-clap-132", "HardElectro1", 132.0, 2, 1, 3163, 0.0, { { "Clap_1.flac", "x...X.......X.......X.......X...", 0.0f }, { "PowR_BD_1.flac", "..X.....X.X.......X.....X.X.....", 0.0f }, { "CHH_1.flac", "..x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 0.0f } } },
        { "millo-ghost-swing-100", "Millo_MultiLayered3", 100.0, 2, 1, 2087, 0.62, { { "sd_02.flac", "g.g.X.g..g..X.g.g.g.X.g..g..X.gg", 0.0f }, { "bd_01.flac", "..X.....X.X.......X.....X.......", 0.0f }, { "hh_01.flac", "..x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 0.0f } } },
        { "millo-roll-160", "Millo_MultiLayered3", 160.0, 1, 2, 0, 0.0, { { "bd_02.flac", "X.....X...X.....", -0.1f }, { "sd_01.flac", "....X.......rrrr", 0.2f }, { "hh_02.flac", "x.x.x.x.x.x.....", 0.6f }, { "ho_01.flac", "..............x.", 0.6f } } },
        { "afrique-slap-105", "circAfrique v4", 105.0, 2, 2, 743, 0.55, { { "Djembe1 Slap.wav", "X..x..x.X..x..x.X..x..x.X..x.xx.", 0.0f }, { "Djembe1 Bass.wav", "..X.....X.X.....X.X.....X.......", 0.0f }, { "Dununba1 Head Hit.wav", "X.......X.......X.......X.......", 0.0f } } },
        { "afrique-tone-88", "circAfrique v4", 88.0, 1, 1, 3671, 0.0, { { "Djembe2 Tone.wav", "x.x...x.x.x...x.", 0.0f }, { "Djembe2 Bass.wav", "X.......X.......", 0.0f }, { "Kenkeni1 Bell Hit.wav", "x...x...x...x...", 0.0f } } },
        { "pearl-open-hat-147", "The Black Pearl 1.0", 147.0, 1, 1, 389, 0.0, { { "PearlKick-Hard.wav", "X.....X.X.......", 0.0f }, { "PearlSnare-Hard.wav", "....X.......X...", 0.0f }, { "SabianHatClosed-Med.wav", "x.x.x.x.x.x.x...", 0.0f }, { "SabianHatOpen-Hard.wav", "..............X.", 0.0f } } },
        { "rock-soft-kick-170", "GMRockKit", 170.0, 2, 2, 1301, 0.0, { { "Kick-Softest.wav", "x...............................", 0.0f }, { "Kick-Hard.wav", "........X.X.....X.......X.X.....", 0.0f }, { "Snare-Hard.wav", "....X.......X.......X.......X...", 0.2f }, { "HatClosed-Soft.wav", "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", -0.5f } } },
        { "tr808-hat-85", "TR808EmulationKit", 85.0, 1, 2, 2447, 0.58, { { "808_Hat_Closed.flac", "x.xxx.x.x.xxx.x.", 0.5f }, { "808_Kick_Long.flac", "..X.......X.....", 0.0f }, { "808_Clap.flac", "....X.......X...", -0.3f }, { "808_Hat_Open.flac", "..............x.", 0.5f } } },
    };
}

// Gives the sample without its leading silence, or an empty buffer when the file cannot be read,
// is not at 44.1 kHz or holds no frames. render takes an empty buffer as a failure.
juce::AudioBuffer<float> DrumLoopMaker::loadSample (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate != 44100.0 || reader->lengthInSamples <= 0)
        return {};
    const int length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> sample (static_cast<int> (reader->numChannels), length);
    reader->read (&sample, 0, length, 0, true, true);

    const float threshold = sample.getMagnitude (0, length) * audibleFraction;
    // Ends as the earliest audible frame of any channel: each channel is searched only up to the
    // best find so far. If the left one starts at 200 and the right one at 150, first goes to 200
    // and then to 150. In a silent file nothing exceeds the threshold of 0, so first stays at
    // length and the result is empty.
    int first = length;
    for (int c = 0; c < sample.getNumChannels(); ++c)
        for (int i = 0; i < first; ++i)
            if (std::abs (sample.getSample (c, i)) > threshold)
            {
                first = i;
                break;
            }
    // The channels are cut at the same frame, which keeps the timing between them.
    juce::AudioBuffer<float> trimmed (sample.getNumChannels(), length - first);
    for (int c = 0; c < sample.getNumChannels(); ++c)
        trimmed.copyFrom (c, 0, sample, c, first, length - first);
    return trimmed;
}

// Fills the entry and returns false at the first voice whose sample cannot be used. The entry is
// then only partly filled, and makeLoops drops it.
bool DrumLoopMaker::render (const Loop& loop, CorpusEntry& entry)
{
    const auto kit = drumkitFolder.getChildFile (loop.kit);
    // The length of a sixteenth note: at 120 BPM 44100 * 60 / 120 / 4 = 5512.5 frames. It stays
    // fractional and each hit is rounded by itself, so rounding errors do not add up over the
    // loop.
    const double stepFrames = 44100.0 * 60.0 / loop.tempo / 4.0;
    // The lead frames come on top of the bars: two bars at 96 BPM are 220500 frames, and with a
    // lead of 1031 the loop has 221531.
    const auto loopFrames = static_cast<int> (std::lround (stepFrames * 16.0 * loop.bars)) + static_cast<int> (loop.leadFrames);

    entry.name = loop.name;
    entry.kind = "drums";
    entry.tempo = loop.tempo;
    entry.bars = loop.bars;
    entry.audio.setSize (loop.channels, loopFrames);
    // The hits are added to what the buffer holds, so it has to start from zero.
    entry.audio.clear();

    for (const auto& voice : loop.voices)
    {
        const auto sample = loadSample (kit.getChildFile (voice.file));
        if (sample.getNumSamples() == 0)
        {
            std::cerr << "cannot read " << kit.getChildFile (voice.file).getFullPathName() << "\n";
            return false;
        }
        const auto hit = [&] (double position, float gain) {
            // This one rounded frame is both the recorded onset and the place where the sample is
            // mixed in. As loadSample removed the leading silence, the sound begins there too.
            const auto start = loop.leadFrames + std::lround (position);
            entry.onsets.push_back (start);
            // A sample that rings past the end of the loop is cut off there and does not wrap to
            // the start. A hit on the last step of a bar at 120 BPM starts at 82688 of 88200
            // frames and keeps at most 5512.
            const int count = std::min (sample.getNumSamples(), loopFrames - static_cast<int> (start));
            for (int c = 0; c < loop.channels; ++c)
            {
                // A mono sample is panned with equal power; a stereo one keeps its own image.
                const int source = std::min (c, sample.getNumChannels() - 1);
                // A centred voice gets the square root of 0.5, about 0.707, on each side. A pan of
                // 0.6 gives 0.447 left and 0.894 right; the squares add up to 1 either way.
                float channelGain = gain;
                if (sample.getNumChannels() == 1 && loop.channels == 2)
                    channelGain *= std::sqrt (0.5f * (1.0f + (c == 0 ? -voice.pan : voice.pan)));
                // A stereo sample in a mono loop is the average of its two channels. The pan has
                // no effect here.
                if (sample.getNumChannels() == 2 && loop.channels == 1)
                {
                    entry.audio.addFrom (0, static_cast<int> (start), sample, 0, 0, count, 0.5f * gain);
                    entry.audio.addFrom (0, static_cast<int> (start), sample, 1, 0, count, 0.5f * gain);
                    continue;
                }
                entry.audio.addFrom (c, static_cast<int> (start), sample, source, 0, count, channelGain);
            }
        };
        const auto steps = std::string (voice.steps);
        for (size_t step = 0; step < steps.size(); ++step)
        {
            const float gain = stepGain (steps[step]);
            if (gain == 0.0f)
                continue;
            // Swing delays the odd steps by a fraction of a step. With 0.6 at 96 BPM, step 1 moves
            // from 6890.6 to 1.6 * 6890.625 = 11025 frames. A value below 1 keeps the hit ahead of
            // the next step and the last one inside the loop.
            const double position = (static_cast<double> (step) + (step % 2 == 1 ? loop.swing : 0.0)) * stepFrames;
            hit (position, gain);
            // The second stroke is softer, 0.45 * 0.8 = 0.36. At 175 BPM a step is 3780 frames, so
            // it follows after 1890.
            if (steps[step] == 'r')
                hit (position + stepFrames * 0.5, gain * 0.8f);
        }
    }
    // The onsets were collected voice by voice, so they are out of order, and voices that strike
    // together left the same frame more than once. Sorting has to come first, because unique
    // removes only neighbouring duplicates.
    std::sort (entry.onsets.begin(), entry.onsets.end());
    entry.onsets.erase (std::unique (entry.onsets.begin(), entry.onsets.end()), entry.onsets.end());
    return true;
}

// Returns the loops that could be rendered, in the table's order. A kit without a folder is named
// once in missingKits, however many loops use it. A loop with an unusable sample is left out too,
// but is reported only on stderr.
std::vector<CorpusEntry> DrumLoopMaker::makeLoops (juce::StringArray& missingKits)
{
    std::vector<CorpusEntry> entries;
    for (const auto& loop : loops())
    {
        if (! drumkitFolder.getChildFile (loop.kit).isDirectory())
        {
            missingKits.addIfNotAlreadyThere (loop.kit);
            continue;
        }
        CorpusEntry entry;
        if (render (loop, entry))
            entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace vendril::corpus
