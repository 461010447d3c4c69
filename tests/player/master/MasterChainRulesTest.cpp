/*
 * Drives a whole engine through tempo writes, commits and mode switches, and checks which tempos
 * result and whether playing loops stop. Each row of a table starts from reset tempos, starts two
 * loops, performs one action and compares the tempo parameters at once. A block is then rendered,
 * because the work on the loops is done by the next block and not by the write itself. The
 * stretching setting belongs to a shared settings object, so the fixture saves it and puts it
 * back.
 */
#include "tests/player/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::NotificationCounter;

// What a row does once its loops are playing; the rendered block comes only after the whole
// action, even where it makes two writes.
enum class Action
{
    writeOutput,
    writeMaster,
    renderTrigger,
    renderTriggerThenOutput,
    stretchingOff
};

struct RuleCase
{
    const char* name;
    bool stretching;
    double master, output; // written in this order before the action, from the fresh 0 / 0
    Action action;
    // Read only by the actions that write a tempo; the other rows' value has no effect.
    double written;
    double expectedMaster, expectedOutput, expectedStretch;
    // Whether the triggers of both loops are off after the block that follows the action.
    bool loopsStop;
};

class MasterChainRules : public vendril::test::EngineFixture
{
protected:
    MasterChainRules() : stretchingSetting (VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter())
    {
        // Has to be read before a test writes the setting, since the destructor restores this
        // value for later tests.
        wasStretching = stretchingSetting->getValue()->getAsBool();
        engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    }

    ~MasterChainRules() override
    {
        engine->getAudioSource()->releaseResources();
        stretchingSetting->getValue()->setFromBool (wasStretching);
    }

    void renderBlock()
    {
        engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize });
    }

    double stretchFactor() const { return engine->getMasterChain().getTimeStretchSource().getParameter ("stretchFactor")->getValue()->getAsDouble(); }
    hrbControllableAPI::Parameter& masterBpm() const { return engine->getMasterBpmParameter(); }
    hrbControllableAPI::Parameter& outputBpm() const { return engine->getOutputBpmParameter(); }

    hrbControllableAPI::ParameterPtr stretchingSetting;
    bool wasStretching = true;
    juce::AudioBuffer<float> out { VendrilEngine::numOutputChannels, blockSize };
};

TEST_F (MasterChainRules, KeepTheTemposConsistentAndStopTheLoopsOnlyOnACommit)
{
    // While stretching, the factor is master / output: 120 / 100 gives 1.2. A commit moves the
    // master to the output tempo, so the factor returns to 1.0 and the loops stop. Output is held
    // to 30..300, and the factor to at most 4.0: 300 / 30 would be 10.
    const RuleCase table[] = {
        { "host tempo with stretching", true, 120, 120, Action::writeOutput, 100, 120, 100, 1.2, false },
        { "render trigger commits", true, 120, 100, Action::renderTrigger, 1, 100, 100, 1.0, true },
        { "host tempo after a commit", true, 120, 100, Action::renderTriggerThenOutput, 90, 100, 90, 100.0 / 90.0, true },
        { "host tempo without stretching", false, 120, 120, Action::writeOutput, 100, 100, 100, 1.0, true },
        { "stretching off commits", true, 120, 100, Action::stretchingOff, 0, 100, 100, 1.0, true },
        { "first host tempo", true, 0, 0, Action::writeOutput, 100, 100, 100, 1.0, false },
        { "first host tempo without stretching", false, 0, 0, Action::writeOutput, 100, 100, 100, 1.0, false },
        { "first loop tempo", true, 0, 0, Action::writeMaster, 90, 90, 90, 1.0, false },
        { "slow host clamped", true, 120, 120, Action::writeOutput, 20, 120, 30, 4.0, false },
        { "fast host clamped", true, 120, 120, Action::writeOutput, 400, 120, 300, 0.4, false },
        { "stretch clamped", true, 300, 120, Action::writeOutput, 30, 300, 30, 4.0, false },
        { "equal commit keeps playing", true, 100, 100, Action::renderTrigger, 1, 100, 100, 1.0, false },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        engine->resetMasterTempo();
        stretchingSetting->getValue()->setFromBool (c.stretching);
        // Loop work left over from the reset or the setting runs in this block, before the row's
        // loops start, so it can't stop them.
        renderBlock();

        // Zero means no write, leaving the tempo unset for the rows about a first tempo.
        if (c.master != 0)
            masterBpm().getValue()->setFromDouble (c.master);
        if (c.output != 0)
            outputBpm().getValue()->setFromDouble (c.output);

        playConstantSample (2, 0.25f);
        playConstantSample (5, 0.25f);
        engine->trigger (2, true, 1.0f);
        engine->trigger (5, true, 1.0f);
        renderBlock();
        // Without a running loop, the rows that expect a stop would pass without proving anything.
        ASSERT_TRUE (loopParameter (2, "trigger").getValue()->getAsBool());

        // Created after the setup writes, so only notifications caused by the action are counted.
        NotificationCounter masterHeard (masterBpm()), outputHeard (outputBpm());

        switch (c.action)
        {
            case Action::writeOutput: outputBpm().getValue()->setFromDouble (c.written); break;
            case Action::writeMaster: masterBpm().getValue()->setFromDouble (c.written); break;
            case Action::renderTrigger: path ("master.renderTrigger").getValue()->setFromBool (true); break;
            // The commit first brings the master from 120 to 100; the write of 90 then stretches
            // by 100 / 90.
            case Action::renderTriggerThenOutput:
                path ("master.renderTrigger").getValue()->setFromBool (true);
                outputBpm().getValue()->setFromDouble (c.written);
                break;
            case Action::stretchingOff: stretchingSetting->getValue()->setFromBool (false); break;
        }

        EXPECT_EQ (masterBpm().getValue()->getAsDouble(), c.expectedMaster);
        EXPECT_EQ (outputBpm().getValue()->getAsDouble(), c.expectedOutput);
        // The render trigger has switched itself off again before any block is rendered.
        EXPECT_FALSE (path ("master.renderTrigger").getValue()->getAsBool());
        // Bounds the echo between the two tempos, which adjust each other.
        EXPECT_LE (masterHeard.count + outputHeard.count, 3);

        // The loops stop with the next block, not on the writing thread.
        EXPECT_TRUE (loopParameter (2, "trigger").getValue()->getAsBool());
        renderBlock();
        EXPECT_DOUBLE_EQ (stretchFactor(), c.expectedStretch);

        for (int slot : { 2, 5 })
            EXPECT_EQ (loopParameter (slot, "trigger").getValue()->getAsBool(), ! c.loopsStop) << slot;

        // Releases both keys so the next row's presses start from off.
        for (int slot : { 2, 5 })
            engine->trigger (slot, false, 1.0f);
    }
}

TEST_F (MasterChainRules, SwitchingTriggerPlayModeOffSwitchesEveryTriggerOffWithTheNextBlock)
{
    auto& mode = path ("master.triggerPlayMode");
    mode.getValue()->setFromBool (true);
    playConstantSample (3, 0.25f);
    engine->trigger (3, true, 1.0f);
    // Slot 40 is given no sample here, so the switch-off must also reach a trigger without one.
    engine->trigger (40, true, 1.0f);
    renderBlock();

    mode.getValue()->setFromBool (false);
    EXPECT_TRUE (loopParameter (3, "trigger").getValue()->getAsBool());
    renderBlock();

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        ASSERT_FALSE (loopParameter (slot, "trigger").getValue()->getAsBool()) << slot;
}
} // namespace
