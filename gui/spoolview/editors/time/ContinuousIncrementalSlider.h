#pragma once

#include "gui/spoolview/editors/time/SliderModifiers.h"

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal slider over one double parameter whose default sits in the middle of the track:
    continuous (two linear halves around the default) or rastered (evenly spaced choices). A press
    or a drag moves the thumb to the pointer and writes the parameter inside one host gesture; a
    double click returns to the default. Every change of the thumb that writes sends a change
    message; the release also tells the slider listeners, so they can act once per gesture.
    Message thread. */
class ContinuousIncrementalSlider final : public juce::Component,
                                          public hrbControllableAPI::ParameterChangeListener,
                                          public juce::ChangeBroadcaster
{
public:
    using LinearModifier = SliderModifiers::LinearModifier;
    using RasteredModifier = SliderModifiers::RasteredModifier;

    /** Told when a gesture on the slider ends. */
    class SliderListener
    {
    public:
        virtual ~SliderListener() = default;
        virtual void sliderValueChanged (ContinuousIncrementalSlider& slider) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SliderListener)
    };

    /** A minimum thumb movement; smaller changes of the proportion are ignored. */
    static constexpr float proportionThreshold = 1e-5f;

    ContinuousIncrementalSlider() = default;
    ~ContinuousIncrementalSlider() override;

    /** Stops listening to the previous parameter, takes the new one's range, default and choices
        for the two modifiers and listens to it (asynchronously). Null leaves the slider without a
        parameter. */
    void setParameter (hrbControllableAPI::Parameter* parameter);

    /** Switches between the choice grid and the continuous track. When the current value sits
        elsewhere under the new modifier, the thumb moves there and the value is written as the
        modifier reads it back (switching to the grid snaps it to the nearest choice), with a
        change message. */
    void setRastered (bool rastered);

    /** Moves the thumb; with notify, writes the active modifier's value at the proportion into the
        parameter, notifies its listeners and sends a change message. */
    void setProportion (float proportion, bool notify);

    float getProportion() const { return proportion; }
    bool isRastered() const { return rastered; }

    /** The parameter the slider writes; null before one is set. */
    hrbControllableAPI::Parameter* getParameter() const { return parameter.get(); }

    /** The value the active modifier gives at the thumb's proportion. */
    float getModifiedValue() const;

    /** Adds the listener once; the slider holds it weakly. */
    void addListener (SliderListener* listener);

    /** The proportion under a pointer at x on a slider of the given size: the track runs from
        e = h/2 − 2 to w − e (the thumb's half width at both ends), x clamped to it. */
    static float proportionAt (float x, float width, float height);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    float proportionOf (float value) const;
    float valueAt (float proportion) const;
    void writeValue (float value);
    hrbControllableAPI::AutomationHandle* automationHandle() const;

    float proportion = SliderModifiers::centreProportion;
    bool rastered = false;
    hrbControllableAPI::ParameterPtr parameter;
    LinearModifier linearModifier;
    RasteredModifier rasteredModifier;
    juce::Array<juce::WeakReference<SliderListener>> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContinuousIncrementalSlider)
};
