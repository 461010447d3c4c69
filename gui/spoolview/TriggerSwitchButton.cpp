/*
 * Draws a parameter's state as two nested ellipses and flips that parameter on a press. The press
 * changes no state of the component itself; the new look comes back through the listener.
 */
#include "gui/spoolview/TriggerSwitchButton.h"

#include "gui/look/Palette.h"
#include "player/engine/VendrilEngine.h"

TriggerSwitchButton::~TriggerSwitchButton()
{
    if (triggerSwitch != nullptr)
        triggerSwitch->removeListener (this, false);
}

void TriggerSwitchButton::connect (VendrilEngine& engine)
{
    triggerSwitch = engine.getDispatcher().getParameter ("triggerSwitch");
    triggerSwitch->addListener (this, false);
    repaint();
}

bool TriggerSwitchButton::hitTest (int x, int y)
{
    // Points in the corners outside the ellipse are not hits, so the mouse goes to what lies
    // behind.
    juce::Path ellipse;
    ellipse.addEllipse (getLocalBounds().toFloat());
    return ellipse.contains ((float) x, (float) y);
}

void TriggerSwitchButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Palette::highlightColour);
    g.fillEllipse (bounds);

    const bool on = triggerSwitch != nullptr && triggerSwitch->getValue()->getAsBool();
    g.setColour (on ? Palette::highlightDimColour : juce::Colours::black);
    // The inset is taken from the width for all sides: a 100 pixel switch keeps a 15 pixel rim.
    g.fillEllipse (bounds.reduced (inset * bounds.getWidth()));
}

void TriggerSwitchButton::mouseDown (const juce::MouseEvent&)
{
    if (triggerSwitch != nullptr)
        triggerSwitch->getValue()->setFromBool (! triggerSwitch->getValue()->getAsBool());
}

void TriggerSwitchButton::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    repaint();
}
