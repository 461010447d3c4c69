#include "tests/player/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
/** An engine whose master stretcher holds samples ahead: a real-time engine on it, stretching
    on, loops rendered at 120 and played at 100. */
class MasterResync : public vendril::test::EngineFixture
{
protected:
    MasterResync() : stretchingSetting (VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter())
    {
        wasStretching = stretchingSetting->getValue()->getAsBool();
        stretchingSetting->getValue()->setFromBool (true);
        engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
        engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    }

    ~MasterResync() override
    {
        engine->getAudioSource()->releaseResources();
        stretchingSetting->getValue()->setFromBool (wasStretching);
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize });
    }

    double readAhead() const { return engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneReadAhead")->getValue()->getAsDouble(); }
    int position (int slot) const { return loopParameter (slot, "nextReadPosition").getValue()->getAsInt(); }

    hrbControllableAPI::ParameterPtr stretchingSetting;
    bool wasStretching = true;
    juce::AudioBuffer<float> out { VendrilEngine::numOutputChannels, blockSize };
};

TEST_F (MasterResync, ATriggerEmptiesTheStretcherAndKeepsTheOtherLoopsMemoryForTheReplay)
{
    constexpr int length = 44100;
    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    path ("master.outputBpm").getValue()->setFromDouble (100.0);
    playConstantSample (2, 0.25f, length);
    playConstantSample (5, 0.25f, length);
    render (8);

    const int held = juce::roundToInt (readAhead());
    ASSERT_GT (held, 0);
    const int other = position (2);
    const int memorised = engine->getLoop (2)->getMemorised();

    engine->trigger (5, true, 1.0f);

    // The stretcher is empty; the other loop keeps its source where it was and its memory for the
    // replay, the triggered loop dropped its memory for its restart.

    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (2), other);
    EXPECT_EQ (engine->getLoop (2)->getMemorised(), memorised);
    EXPECT_EQ (engine->getLoop (5)->getMemorised(), 0);
}
} // namespace
