#pragma once

#include "gui/keys/TwinKeyboardComponent.h"
#include "gui/spoolview/SpoolviewComponent.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** The loop view's side in the off-screen tests. */
inline constexpr int side = 401;

/** A loop view beside a keyboard, both connected to a player instance, as the main component
    holds them; no window. */
class SpoolviewOffScreen : public ::testing::Test
{
protected:
    SpoolviewOffScreen()
    {
        keyboard.connect (*instance);
        holder.addAndMakeVisible (keyboard);
        holder.addAndMakeVisible (view);
        view.setSize (side, side);
        view.connect (*connector, engine());
    }

    ~SpoolviewOffScreen() override { connector->disconnectAll(); }

    VendrilEngine& engine() const { return instance->getEngine(); }

    hrbControllableAPI::Parameter& path (const juce::String& name) const { return *engine().getDispatcher().getParameter (name); }

    hrbControllableAPI::Parameter& loopParameter (int slot, const char* name) const
    {
        return *engine().getLoop (slot)->getControllable()->getParameter (name);
    }

    /** The snap selector's text once the asynchronous deliveries have reached the view. */
    juce::String settledSnapText (const juce::String& expected) const
    {
        pumpMessagesUntil ([&] { return view.getActiveSnapModeParameter().getValue()->getAsString() == expected; }, 2000);
        return view.getActiveSnapModeParameter().getValue()->getAsString();
    }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance (nullptr, [] { return std::make_unique<EmptySampleLibrary>(); }) };
    MainComponentRelease mainComponentRelease { *instance };
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector {
        new hrbControllableToolbox::ControllableComponentConnector()
    };
    juce::Component holder;
    TwinKeyboardComponent keyboard;
    SpoolviewComponent view;
};

} // namespace vendril::test
