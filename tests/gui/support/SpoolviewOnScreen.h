#pragma once

#include "gui/spoolview/SpoolviewScreen.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <map>

namespace vendril::test
{
/** Counts the host gestures the processor announces, per host parameter index. */
struct GestureRecorder final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    std::map<int, int> begun, ended;
};

inline constexpr int editLoop = 5;
inline constexpr int otherSelected[] = { 7, 9 };

/** The product with its editor open on the loop view screen. */
class SpoolviewInProduct : public ::testing::Test
{
protected:
    SpoolviewInProduct()
    {
        // The first start asks for the introduction once the editor shows: "No".
        dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService()).script (false);
        product.openEditor().getPeer()->grabFocus();
    }

    SpoolviewScreen& screen() const { return product.getMainComponent().getSpoolviewScreen(); }
    SpoolviewComponent& view() const { return screen().getSpoolviewComponent(); }
    hrbControllableAPI::Parameter& path (const juce::String& name) const
    {
        return *product.getProcessor().getEngine().getDispatcher().getParameter (name);
    }

    ScopedHome home;
    InProcessProduct product { [] { return std::make_unique<ScriptedDialogService>(); } };
};

/** The product's loop view with three loaded keys of four slices each selected on its keyboard:
    7, 9 and the edit loop 5. */
class SpoolviewOnScreen : public SpoolviewInProduct
{
protected:
    SpoolviewOnScreen()
    {
        for (const int slot : { otherSelected[0], otherSelected[1], editLoop })
            EngineFixture::playConstantSample (engine(), slot, 0.5f, 11025);
        auto& keyboard = product.getMainComponent().getKeyAssignmentArea().getKeyboard();
        keyboard.selectSingleKey (otherSelected[0]);
        keyboard.addToSelection (otherSelected[1]);
        keyboard.addToSelection (editLoop);
        path ("editLoop.loopSnapMode").getValue()->setFromInt (4);

        processor().prepareToPlay (44100.0, 512);
        processor().addListener (&gestures);
        pumpPendingMessages (100);
    }

    ~SpoolviewOnScreen() override
    {
        processor().removeListener (&gestures);
        processor().releaseResources();
    }

    VendrilPluginProcessor& processor() const { return product.getProcessor(); }
    VendrilEngine& engine() const { return processor().getEngine(); }
    double number (const juce::String& name) const { return path (name).getValue()->getAsDouble(); }

    /** The point of the view at the loop fraction and the proportion of the marker ring's radius. */
    juce::Point<int> pointAt (double fraction, float ofRadius) const
    {
        const auto ring = view().getBeginMarker().getBounds().toFloat();
        return ring.getCentre().getPointOnCircumference (ofRadius * ring.getWidth() / 2.0f, juce::MathConstants<float>::twoPi * (float) fraction).roundToInt();
    }

    /** Renders blocks until the edit loop's playing range is the one given, at most a few
        seconds of audio; whether it got there. */
    bool playUntilRange (double begin, double end)
    {
        juce::AudioBuffer<float> buffer (processor().getTotalNumOutputChannels(), 512);
        for (int block = 0; block < 400; ++block)
        {
            if (number ("editLoop.beginLoopFraction") == begin && number ("editLoop.endLoopFraction") == end)
                return true;
            juce::MidiBuffer midi;
            processor().processBlock (buffer, midi);
        }
        return false;
    }

    GestureRecorder gestures;
};

} // namespace vendril::test
