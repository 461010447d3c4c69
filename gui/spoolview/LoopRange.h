#pragma once

#include "framework/api/Parameter.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilEngine;

/** The loop ranges of the loop view: the pending range ("editLoop.nextBeginLoop" to
    "editLoop.nextEndLoop") as a half-transparent band on the marker ring, and everything outside
    the range that plays now ("editLoop.beginLoopFraction" to "editLoop.endLoopFraction")
    darkened. Only draws; mouse events go to the loop view. Message thread. */
class LoopRange final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    LoopRange() = default;
    ~LoopRange() override;

    /** Takes the four parameters, repaints on every change of them; the bindings are recorded
        with the connector. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    /** nextBeginLoop, nextEndLoop, beginLoopFraction, endLoopFraction. */
    juce::ReferenceCountedArray<hrbControllableAPI::Parameter> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRange)
};
