/*
 * Pins down what a loop offers as parameters: values in a fresh loop, ranges, choices, order, and
 * which of them are saved. Other tests restore one loop's state into another, attach a sequencer
 * to a target that has no combiner, and follow the slice sum as the ratios change. Loop parameters
 * are mostly read by name through a LoopRig, while the list test walks them by index. A deliberate
 * change to the names, the order or the saved set has to be made in the table here as well.
 */
#include "player/loop/VendrilLoop.h"

#include "framework/api/ParameterValueList.h"
#include "framework/toolbox/state/XmlStateSerializer.h"
#include "tests/player/support/LoopRig.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

TEST (VendrilLoopParameters, AFreshLoopHasTheDocumentedValuesRangesAndChoices)
{
    LoopRig rig;

    // Compared in float precision, because the stored value need not match the decimal text to the
    // last digit of a double.
    EXPECT_FLOAT_EQ (static_cast<float> (rig.number ("gain.xyMode")), 0.7079458f);
    EXPECT_EQ (rig.number ("balance.xyMode"), 0.0);
    EXPECT_EQ (rig.number ("resamplingRatio.xyMode"), 1.0);
    EXPECT_EQ (rig.number ("filterGain.xyMode"), 0.5);
    // The fine value is a factor on the XY value, so 1 leaves the gain unchanged.
    EXPECT_EQ (rig.number ("gain.fine"), 1.0);

    auto& fine = rig.parameter ("resamplingRatio.fine");
    EXPECT_EQ (fine.getValue()->getAsDouble(), 1.0);
    EXPECT_EQ (fine.getMinimum()->getAsDouble(), 0.5);
    EXPECT_EQ (fine.getMaximum()->getAsDouble(), 1.5);

    // The XY values of the filter take the EQ's own range and default.
    for (const auto& [xy, own] : { std::pair ("filterFrequency.xyMode", "filterFrequency"), std::pair ("filterQ.xyMode", "filterQ") })
    {
        EXPECT_EQ (rig.number (xy), rig.parameter (own).getDefaultValue()->getAsDouble()) << xy;
        EXPECT_EQ (rig.parameter (xy).getMinimum()->getAsDouble(), rig.parameter (own).getMinimum()->getAsDouble()) << xy;
        EXPECT_EQ (rig.parameter (xy).getMaximum()->getAsDouble(), rig.parameter (own).getMaximum()->getAsDouble()) << xy;
    }

    auto& bus = rig.parameter ("outputBus");
    EXPECT_EQ (bus.getValue()->getAsInt(), 0);
    // Stops the test on a wrong size, because the loop below indexes 16 choices.
    ASSERT_EQ (bus.getChoices()->size(), 16);

    for (int b = 0; b < 16; ++b)
        EXPECT_EQ (bus.getChoices()->get (b)->getAsInt(), b);

    // Bus b is labelled with the channel pair 2b + 1 and 2b + 2, so 0 gives 1-2 and 15 gives
    // 31-32.
    EXPECT_EQ (bus.getChoices()->get (0)->getAsString(), "Output 1-2");
    EXPECT_EQ (bus.getChoices()->get (15)->getAsString(), "Output 31-32");
    EXPECT_EQ (bus.getMaximum()->getAsInt(), 15);

    EXPECT_EQ (rig.text ("colourCode"), "0");
    EXPECT_EQ (rig.text ("kelvaneProcMode"), "Pro V3");

    auto& type = rig.parameter ("timeStretchType");
    // The order of the choices is checked too. Pitch Speed stands among the engine modes here,
    // although it is reached through the resampling mode.
    const juce::StringArray expectedTypes { "Pro V3", "Efficient V3", "Pitch Speed", "Pro", "Efficient", "Transient" };
    ASSERT_EQ (type.getChoices()->size(), expectedTypes.size());

    for (int i = 0; i < expectedTypes.size(); ++i)
        EXPECT_EQ (type.getChoices()->get (i)->getAsString(), expectedTypes[i]);

    EXPECT_EQ (type.getValue()->getAsString(), "Pro V3");

    auto& effect = rig.parameter ("timeEffectType");
    ASSERT_EQ (effect.getChoices()->size(), 3);

    // The choices are not in numeric order: entries 0, 1 and 2 hold the modes 1, 2 and 0. A
    // choice's index therefore must not be used as its mode.
    for (const auto& [i, mode] : { std::pair (0, 1), std::pair (1, 2), std::pair (2, 0) })
        EXPECT_EQ (effect.getChoices()->get (i)->getAsInt(), mode);

    // A fresh loop's effect type has to agree with its resampler's mode, whatever that default is.
    EXPECT_EQ (effect.getValue()->getAsInt(), rig.loop->getResampler().getModeParameter().getValue()->getAsInt());
}

TEST (VendrilLoopParameters, TheListAndWhatIsSavedArePinned)
{
    // Each row holds a name and whether the parameter is saved, in the loop's own order.
    // kelvaneProcMode occurs twice, at two positions, so a name alone does not identify a row.
    // timeStretchType is not saved, but kelvaneProcMode and resamplingMode, which it is coupled
    // to, are. A new parameter needs its row at the matching position, or the rows after it fail
    // as well.
    const std::vector<std::pair<const char*, bool>> pinned {
        { "crossfadeBufferSize", false },
        { "trigger", false },
        { "playing", false },
        { "freeMode", true },
        { "gain.xyMode", true },
        { "gain.fine", false },
        { "balance.xyMode", true },
        { "filterFrequency.xyMode", true },
        { "filterQ.xyMode", true },
        { "filterGain.xyMode", true },
        { "resamplingRatio.fine", true },
        { "resamplingRatio.xyMode", true },
        { "resamplingSliceSum", false },
        { "samplesPlayedInLoop", false },
        { "colourCode", true },
        { "kelvaneProcMode", true },
        { "outputBus", true },
        { "timeStretchType", false },
        { "timeEffectType", false },
        { "nextReadPosition", false },
        { "totalLength", false },
        { "sourceLooping", false },
        { "reverse", false },
        { "globalReverse", true },
        { "sourceBpm", true },
        { "relativeBpm", true },
        { "loading", false },
        { "stretchFactor", false },
        { "pitchFactor", false },
        { "pitchSemitones.xyMode", true },
        { "pitchSemitones.fine", true },
        { "formantFactor.xyMode", true },
        { "adjusting", false },
        { "rendering", false },
        { "fileName", true },
        { "resamplingRatio", true },
        { "resamplingLinear", false },
        { "resamplingMode", true },
        { "resamplingLengthRatio", false },
        { "gain", true },
        { "gainDb", false },
        { "gainRamp", false },
        { "detectClipping", false },
        { "clipping", false },
        { "clipReleaseSamples", false },
        { "balance", true },
        { "filterFrequency", true },
        { "filterQ", true },
        { "filterType", true },
        { "filterSlope", true },
        { "filterGain", true },
        { "currentTime", false },
        { "loopingEnabled", true },
        { "beginLoopFraction", true },
        { "endLoopFraction", true },
        { "nextBeginLoop", true },
        { "nextEndLoop", false },
        { "nextLoopLength", true },
        { "loopSnapMode", true },
        { "loopSnapTimes", false },
        { "envelopeAttack", true },
        { "envelopeRelease", true },
        { "gain.snapMode", true },
        { "gain.slices", true },
        { "gain.snapTimes", false },
        { "balance.snapMode", true },
        { "balance.slices", true },
        { "balance.snapTimes", false },
        { "filterFrequency.snapMode", true },
        { "filterFrequency.slices", true },
        { "filterFrequency.snapTimes", false },
        { "filterQ.snapMode", true },
        { "filterQ.slices", true },
        { "filterQ.snapTimes", false },
        { "filterGain.snapMode", true },
        { "filterGain.slices", true },
        { "filterGain.snapTimes", false },
        { "resamplingRatio.snapMode", true },
        { "resamplingRatio.slices", true },
        { "resamplingRatio.snapTimes", false },
        { "reverse.snapMode", true },
        { "reverse.slices", true },
        { "reverse.snapTimes", false },
        { "pitchSemitones", false },
        { "pitchCents", false },
        { "stretchLinear", false },
        { "formantFactor", true },
        { "kelvaneProcMode", true },
        { "kelvaneReadAhead", false },
        { "pitchSemitones.snapMode", true },
        { "pitchSemitones.slices", true },
        { "pitchSemitones.snapTimes", false },
        { "formantFactor.snapMode", true },
        { "formantFactor.slices", true },
        { "formantFactor.snapTimes", false },
    };

    LoopRig rig;
    const auto& parameters = rig.loop->getControllable()->getParameters();
    // The sizes must agree first, since the loop below uses one index for both lists.
    ASSERT_EQ (parameters.size(), static_cast<int> (pinned.size()));

    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getName(), pinned[static_cast<size_t> (i)].first) << i;
        // The flag in the table is the opposite of isExcludedFromState: true means saved.
        EXPECT_EQ (! parameters[i]->isExcludedFromState(), pinned[static_cast<size_t> (i)].second) << pinned[static_cast<size_t> (i)].first;
    }
}

TEST (VendrilLoopParameters, ARestoredStateKeepsTheGainAndNeverCarriesTheVelocity)
{
    LoopRig saved, restored;
    // The velocities differ so that the result shows which one was used: 1.5 * 0.5 = 0.75 with the
    // restored loop's own, but 1.5 * 0.25 = 0.375 if the saved one had been carried over.
    saved.set ("gain.xyMode", 1.5);
    saved.loop->setTriggerVelocity (0.25f);
    restored.loop->setTriggerVelocity (0.5f);

    hrbControllableToolbox::XmlStateSerializer writer;
    // The prefix goes in front of the names in the state, so the reader below has to use the same
    // one.
    writer.addControllable (*saved.loop->getControllable(), "loop7.");
    const auto state = writer.getStateText();
    EXPECT_TRUE (state.contains ("gain.xyMode"));
    EXPECT_FALSE (state.contains ("gain.fine"));

    hrbControllableToolbox::XmlStateSerializer reader;
    reader.addControllable (*restored.loop->getControllable(), "loop7.");
    // A result of 0 means the state was accepted; without it the values below would say nothing
    // about restoring.
    ASSERT_EQ (reader.restoreFromString (state), 0);

    EXPECT_EQ (restored.number ("gain.xyMode"), 1.5);
    EXPECT_EQ (restored.number ("gain.fine"), 0.5);
    EXPECT_FLOAT_EQ (static_cast<float> (restored.number ("gain")), 0.75f);
}

TEST (VendrilLoopParameters, ASequencerWhoseTargetHasNoCombinerJoinsWithoutOneAndWithoutEvents)
{
    LoopRig rig;
    // Both parameters stand on their own outside the loop, so nothing that the loop already holds
    // is changed by the test.
    hrbControllableHandle::FloatParamDefHandle target { "gainRamp" }, xy { "gainRamp.xyMode" };
    // The new sequencer is appended, so the old count is also its index.
    const int before = rig.loop->getNumSliceSequencers();

    auto* sequencer = rig.loop->createSliceSequencer (rig.engine.snaps, target.getParameter());
    // The three numbers are the default, the minimum and the maximum. The null result says that
    // there is no combiner, yet the sequencer still joins the loop, as the next checks show.
    EXPECT_EQ (rig.loop->attachSliceCombiner (*sequencer, 3.0, 1.0, 5.0, xy.getParameterDef(), nullptr), nullptr);

    ASSERT_EQ (rig.loop->getNumSliceSequencers(), before + 1);
    EXPECT_EQ (&rig.loop->getSliceSequencer (before), sequencer);
    EXPECT_EQ (sequencer->getCombiner(), nullptr);
    // Without a combiner there is nothing to apply slice values to at playback, and the sequencer
    // has no events.
    EXPECT_TRUE (sequencer->getEvents().isEmpty());

    // The XY parameter had no range: it takes the sequencer's; so do the slices.
    EXPECT_EQ (xy.value.get(), 3.0);
    EXPECT_EQ (xy.minimum.get(), 1.0);
    EXPECT_EQ (xy.maximum.get(), 5.0);
    EXPECT_EQ (sequencer->getSlicesParameter().getMaximum()->getAsDouble(), 5.0);
}

/** Counts the changes it hears. */
struct ChangeCounter final : public hrbControllableAPI::ParameterChangeListener
{
    void parameterChanged (hrbControllableAPI::ParameterPtr) override { ++changes; }
    int changes = 0;
};

TEST (VendrilLoopParameters, TheSliceSumIsTheMeanReciprocalRatioAndFollowsTheSlices)
{
    LoopRig rig;
    ChangeCounter counter;
    auto& sum = rig.parameter ("resamplingSliceSum");
    // The counter lives on this test's stack, so it has to be removed again before the test ends.
    sum.addListener (&counter, false);

    // Mode 4 makes four slices. While they all have ratio 1, the mean of the reciprocals is 1 as
    // well.
    rig.set ("resamplingRatio.snapMode", 4);
    vendril::test::pumpPendingMessages();
    auto& slices = rig.parameter ("resamplingRatio.slices");
    ASSERT_EQ (slices.getValueList()->size(), 4);
    EXPECT_DOUBLE_EQ (sum.getValue()->getAsDouble(), 1.0);

    // Read after the pump, so changes caused by the reslicing are not taken for the ones awaited
    // below.
    const int before = counter.changes;
    const double ratios[] { 1.0, 2.0, 0.5, 1.0 };

    for (int i = 0; i < 4; ++i)
        slices.getValueList()->get (i)->setFromDouble (ratios[i]);

    // The listener has to hear a change, and not just the value be right when read. The new sum is
    // (1 + 0.5 + 2 + 1) / 4 = 1.125.
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return counter.changes > before; }));
    EXPECT_DOUBLE_EQ (sum.getValue()->getAsDouble(), 1.125);
    sum.removeListener (&counter, false);
}
} // namespace
