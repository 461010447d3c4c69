/*
 * Plays a real WAV file through a complete loop, from setting the file name to the rendered
 * samples. The helpers write the file into the fake engine's folder, wait for the sample by
 * watching its length, and collect both output channels block by block. One test compares the
 * output with the file at the file's own tempo; the other halves the master tempo and checks that
 * a pass lasts twice as long. Loading has to finish before the trigger is set.
 */
#include "player/loop/VendrilLoop.h"

#include "tests/player/support/LoopRig.h"
#include "tests/support/MessagePump.h"
#include "tools/soundbank/WavFileMaker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** One beat at 120 BPM. */
constexpr int fileLength = 22050;

/** A 120-BPM stereo WAV file in the engine's folder whose samples all differ from their
    neighbours and between the channels; returns its path and its decoded content. */
juce::String writeLoopFile (FakeLoopEngine& engine, juce::AudioBuffer<float>& decoded)
{
    const auto file = engine.folder.get().getChildFile ("Drum_120_Am.wav");
    const auto bytes = vendril::tools::makeWavFile (fileLength, [] (int c, int i) { return 0.5f * std::sin (0.01f * static_cast<float> (i) * (c + 1)) + 0.001f * static_cast<float> (i % 7); });
    file.replaceWithData (bytes.getData(), bytes.getSize());

    juce::WavAudioFormat format;
    // The reader takes over the stream; the last argument has the stream deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));
    // The expected samples are decoded from the file, not computed again, so any rounding by the
    // file format is already in them.
    decoded.setSize (2, fileLength);
    reader->read (&decoded, 0, fileLength, 0, true, true);
    return file.getFullPathName();
}

/** Sets the loop's file and waits until the sample is in place. */
void loadFile (LoopRig& rig, const juce::String& path, int expectedLength)
{
    rig.parameter ("fileName").getValue()->setFromString (path);
    // The new length is the sign that loading is done, so expectedLength must differ from the
    // length before the call.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.parameter ("totalLength").getValue()->getAsInt() == expectedLength; }, 60000))
        << rig.parameter ("totalLength").getValue()->getAsInt();
}

/** Renders count samples in blocks of up to 512, appending both channels. */
void renderInto (LoopRig& rig, int count, std::array<std::vector<float>, 2>& out)
{
    for (int done = 0; done < count;)
    {
        // The last block may be shorter: 47100 samples make 91 blocks of 512 and one of 508.
        const int n = juce::jmin (LoopRig::blockSize, count - done);
        rig.render (n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[static_cast<size_t> (c)].push_back (rig.output.getSample (c, i));

        done += n;
    }
}

TEST (LoopEndToEnd, AtTheFilesTempoTheLoopPlaysTheFileSampleForSampleAcrossTheWrap)
{
    LoopRig rig;
    juce::AudioBuffer<float> file;
    const auto path = writeLoopFile (rig.engine, file);
    rig.set ("gain.xyMode", 1.0);
    loadFile (rig, path, fileLength);

    rig.parameter ("trigger").getValue()->setFromBool (true);
    std::array<std::vector<float>, 2> out;
    renderInto (rig, 2 * fileLength + 3000, out);

    for (int c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < out[0].size(); ++i)
        {
            const float source = file.getSample (c, static_cast<int> (i % fileLength));
            // The 16-sample attack applies to the first pass alone: sample 8 is at half level, but
            // sample 22050, where the file starts again, is at full level.
            const float expected = i < 16 ? source * static_cast<float> (i) / 16.0f : source;
            ASSERT_NEAR (out[static_cast<size_t> (c)][i], expected, 1.0e-6) << "channel " << c << " sample " << i;
        }
    }
}

TEST (LoopEndToEnd, AtHalfTheTempoAStretchedRenderingMakesEachPassTwiceAsLong)
{
    LoopRig rig;
    juce::AudioBuffer<float> file;
    const auto path = writeLoopFile (rig.engine, file);
    // A 120-BPM file at 60 BPM stretches by 2, from 22050 to 44100 samples. Tempo and engine mode
    // are set before the file is loaded.
    rig.engine.masterBpm.set (60.0);
    rig.parameter ("kelvaneProcMode").getValue()->setFromString ("Efficient V3");
    pumpPendingMessages();
    loadFile (rig, path, 2 * fileLength);

    rig.parameter ("trigger").getValue()->setFromBool (true);
    auto& position = rig.parameter ("nextReadPosition");
    std::array<std::vector<float>, 2> out;

    // Stops one sample short of the end, at 44099. The two samples after it are the last of this
    // pass and the first of the next, which leaves the position at 1.
    renderInto (rig, 2 * fileLength - 1, out);
    EXPECT_EQ (position.getValue()->getAsInt(), 2 * fileLength - 1);
    renderInto (rig, 2, out);
    EXPECT_EQ (position.getValue()->getAsInt(), 1) << "the pass ended after twice the file's length";
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (out[0].data(), static_cast<int> (out[0].size())), 0.1f);
}
} // namespace
