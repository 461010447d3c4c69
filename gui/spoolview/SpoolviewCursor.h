#pragma once

#include "framework/api/Parameter.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SpoolviewComponent;
class VendrilEngine;

/** The play cursor of the loop view: a white line from the centre to the marker ring at the edit
    loop's play position ("editLoop.currentTime"), with a fading trail of five lines behind it
    while the loop plays. A 10 ms timer follows the position; each move repaints only the thin
    wedge the line left and the one it enters, unless the loop view waits for a full repaint
    anyway. Only draws; mouse events go to the loop view. Message thread. */
class SpoolviewCursor final : public juce::Component, public hrbControllableAPI::ParameterChangeListener, private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 10;
    static constexpr int trailLength = 5;
    /** The angle between two lines of the trail, in radians. */
    static constexpr float trailStep = 0.01f;

    SpoolviewCursor() = default;
    ~SpoolviewCursor() override;

    /** Takes "editLoop.currentTime" (recorded with the connector) and "editLoop.playing", finds the
        loop view it belongs to and starts the timer. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    /** Moves the cursor to the current play position when it changed: new line, new wedge, and the
        repaint of both wedges (or of the whole loop view while it waits for one). */
    void update();

    /** The line as last placed, in the cursor's coordinates. */
    juce::Line<float> getCursorLine() const noexcept { return cursorLine; }

    /** The area the last move asked to repaint, in the cursor's coordinates: both wedges, or the
        whole loop view. */
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    void timerCallback() override { update(); }

    hrbControllableAPI::ParameterPtr currentTime, playing;
    SpoolviewComponent* owner = nullptr;
    float lastAngle = -1.0f;
    juce::Line<float> cursorLine;
    juce::Path region, previousRegion;
    juce::Rectangle<int> lastRepaintArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewCursor)
};
