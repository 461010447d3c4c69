#pragma once

#include "tests/player/engine/EngineFixture.h"

namespace vendril::test
{
/** An engine prepared at its own rate whose master stretcher runs a real-time engine ("Efficient
    V3"), so that it holds samples ahead while it stretches, with master real-time stretching on
    (the setting is restored afterwards). */
class RealtimeMasterFixture : public EngineFixture
{
protected:
    RealtimeMasterFixture() : stretchingSetting (VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter())
    {
        wasStretching = stretchingSetting->getValue()->getAsBool();
        stretchingSetting->getValue()->setFromBool (true);
        engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
        engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    }

    ~RealtimeMasterFixture() override
    {
        engine->getAudioSource()->releaseResources();
        stretchingSetting->getValue()->setFromBool (wasStretching);
    }

    void renderBlock() { engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize }); }

    hrbControllableAPI::Parameter& readAheadParameter() const { return *engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneReadAhead"); }

    hrbControllableAPI::ParameterPtr stretchingSetting;
    bool wasStretching = true;
    juce::AudioBuffer<float> out { VendrilEngine::numOutputChannels, blockSize };
};
} // namespace vendril::test
