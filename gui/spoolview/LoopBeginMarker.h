#pragma once

#include "framework/api/Parameter.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilEngine;

/** One of the two flags on the loop view's marker ring: the begin marker shows the pending begin
    ("editLoop.nextBeginLoop"), the end marker the pending end ("editLoop.nextEndLoop"). It only
    draws; every mouse event in its square goes to the loop view, which moves the markers by
    their handle points. Message thread. */
class LoopBeginMarker final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** Turns the flag of the end marker the other way. */
    static constexpr float flagAngle = 0.095f;

    explicit LoopBeginMarker (bool isBeginMarker);
    ~LoopBeginMarker() override;

    /** Takes the pending range from the engine and repaints on every change of the bound value;
        the binding is recorded with the connector. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    /** Where the marker is grabbed: halfway along its flag, at 0.96 of the ring's radius, in the
        marker's coordinates. The ring's centre before connect. */
    juce::Point<float> getHandlePoint() const;

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    const bool isBegin;
    hrbControllableAPI::ParameterPtr bound, begin, end;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopBeginMarker)
};
