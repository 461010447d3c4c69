#pragma once

#include "player/prelisten/VendrilPrelistenChain.h"
#include "player/settings/VendrilSettings.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"
#include "tests/player/prelisten/PrelistenTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** A master that stands still at a tempo and a beat. */
struct FixedMasterClock final : public PrelistenMasterClock
{
    FixedMasterClock (double masterTempo, double masterBeats) : tempo (masterTempo), beats (masterBeats) {}

    double getMasterTempo() const noexcept override { return tempo; }
    double getMasterPositionInBeats() const noexcept override { return beats; }

    double tempo, beats;
};

/** Counts the chain's change messages: one per finished load, or one for several that finished
    before the message loop ran. */
struct LoadCounter final : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** A prelisten chain over fake streams, with settings in a home folder of the test's own. */
class PrelistenChainFixture : public ::testing::Test
{
protected:
    /** Frames of a four-beat loop at 100 BPM. */
    static constexpr int fourBeatsAt100 = 105840;

    VendrilPrelistenChain& makeChain (hrbControllableAudio::StretchEngineFactory& engines = hrbControllableAudio::KelvaneEngineFactory::getInstance())
    {
        chain = new VendrilPrelistenChain (std::make_unique<BorrowedStreams> (streams), engines);
        chain->addChangeListener (&loads);
        return *chain;
    }

    /** Requests the URL and pumps messages until its load has ended. No other request may be
        outstanding: the change message of one that ends meanwhile would pass for this one's. */
    void load (const juce::String& url)
    {
        const int before = loads.count;
        chain->requestSample (url);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return loads.count > before && chain->getPrelistenSource().getCurrentUrl() == url; }))
            << url;
    }

    double stretch() const { return chain->getTimeStretchSource().getStretchFactorParameter().getValue()->getAsDouble(); }

    juce::int64 position() const { return chain->getPrelistenSource().getNextReadPosition(); }

    void renderBlock (const PrelistenMasterClock& clock, int frames = 256)
    {
        juce::AudioBuffer<float> out (2, frames);
        chain->renderNextBlock (juce::AudioSourceChannelInfo (&out, 0, frames), clock);
    }

    ScopedHome home;
    const VendrilSettings::Ptr settings = VendrilSettings::getInstance();
    FakeSampleStreams streams;
    LoadCounter loads;
    VendrilPrelistenChain::Ptr chain;
};
} // namespace vendril::test
