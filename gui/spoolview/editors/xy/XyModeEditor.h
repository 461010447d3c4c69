#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"
#include "gui/spoolview/editors/EditorNormalizers.h"
#include "gui/spoolview/editors/xy/OrangePopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorOwner;
class VendrilEngine;

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}

/** Edits one or two parameters of the edit loop on a square pad: the pointer's horizontal
    position sets X, its vertical position Y, each through a normalizer, so that the pad spreads
    the values as a host automation lane does. A drag writes both to the edit loop and every other
    selected key, inside the parameters' host gestures (begun at the press, ended at the release);
    a drag beyond the pad takes its nearest edge. An axis whose parameter its normalizer cannot
    map is shown and never written. The pad sits in a frame on a dark disc; subclasses draw their
    own pad or add controls. Message thread. */
class XyModeEditor : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** One axis: its label, its parameter's path (empty for none) and its normalizer. */
    struct Axis
    {
        juce::String label;
        juce::String path;
        NormalizerChoice normalizer;
    };

    ~XyModeEditor() override;

    /** Takes X and Y from the engine, listens to both (recorded with the connector) and shows
        them. Once only: later calls do nothing. */
    virtual void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    /** Gives the editor's extra controls their defaults on every selected key; the plain pad
        has none. */
    virtual void resetExtras() {}

    /** The axes' parameters; null before connect, Y null for a pad of one axis. */
    hrbControllableAPI::Parameter* getXParameter() const noexcept { return xParameter.get(); }
    hrbControllableAPI::Parameter* getYParameter() const noexcept { return yParameter.get(); }

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    /** Starts hidden. */
    XyModeEditor (EditorOwner& owner, Axis x, Axis y);

    /** Draws the pad of side padSize whose left and top edges are at padOrigin: scales, levels,
        the area up to the point, dashed guides, the point's ring, value texts and labels. */
    virtual void paintPad (juce::Graphics& g, float padSize, float padOrigin);

    virtual juce::Colour getBarColour() const;

    /** The texts of the current values; the plain pad shows both as percentages of the pad. */
    virtual void getValueTexts (juce::String& xText, juce::String& yText) const;

    /** The frame around the pad and the pad itself: centred squares of 0.6 and 0.55 × width. */
    juce::Rectangle<float> getFrame() const;
    juce::Rectangle<float> getPad() const;

    float getNormalizedX() const;
    float getNormalizedY() const;
    double getXValue() const noexcept { return xValue; }
    double getYValue() const noexcept { return yValue; }

    /** Writes the axis's value of this normalized position to every selected key. */
    void writeX (double normalized);
    void writeY (double normalized);

    void beginGestures();
    void endGestures();

    /** A ring of the outer diameter around the centre, its hole inner × that diameter. */
    static void fillRing (juce::Graphics& g, juce::Point<float> centre, float diameter, float inner);

    EditorOwner& owner;
    hrbControllableAPI::ParameterPtr xParameter;
    hrbControllableAPI::ParameterPtr yParameter;
    juce::Font font { 12.0f };
    const Axis xAxis;
    const Axis yAxis;
    OrangePopupLookAndFeel popupLook;

private:
    void write (hrbControllableAPI::Parameter& parameter, const hrbControllableAPI::AutomationNormalizer& normalizer,
                double minimum, double maximum, double normalized, double& stored);

    double xValue = 0.0, xMinimum = 0.0, xMaximum = 1.0;
    double yValue = 0.0, yMinimum = 0.0, yMaximum = 1.0;
    std::unique_ptr<hrbControllableAPI::AutomationNormalizer> xNormalizer;
    std::unique_ptr<hrbControllableAPI::AutomationNormalizer> yNormalizer;
    bool xWritable = false;
    bool yWritable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditor)
};
