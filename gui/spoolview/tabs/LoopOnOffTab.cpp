/*
 * Shows and flips one boolean parameter, the looping editor's X parameter. A press passes the
 * opposite of its current value to the owner for the whole selection. The label is read from the
 * parameter each time, so a repaint is enough to bring it up to date.
 */
#include "gui/spoolview/tabs/LoopOnOffTab.h"

#include "framework/api/ParameterValue.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/spoolview/editors/xy/XyModeEditorLoop.h"

LoopOnOffTab::LoopOnOffTab (TabOwner& ownerView, float centreAngle, XyModeEditorLoop& loopingEditor)
    : SpoolviewTab (ownerView, {}, centreAngle, TabGeometry::TabKind::mode, &loopingEditor, nullptr)
{
}

LoopOnOffTab::~LoopOnOffTab()
{
    // The parameter must not be left with a listener that is gone.
    if (looping != nullptr)
        looping->removeListener (this, false);
}

void LoopOnOffTab::connect (hrbControllableToolbox::ControllableComponentConnector& connector)
{
    // Prevents a second registration; if no parameter was found, looping stays null and a later
    // call tries again.
    if (looping != nullptr)
        return;

    looping = getXyEditor()->getXParameter();
    if (looping == nullptr)
        return;

    looping->addListener (this, false);
    connector.addConnection (this, nullptr, looping.get(), this, false, nullptr);
    refresh();
}

bool LoopOnOffTab::shouldHighlight() const
{
    return isHovered();
}

juce::String LoopOnOffTab::getLabel() const
{
    const auto* parameter = getXyEditor()->getXParameter();
    if (parameter == nullptr)
        return {};
    return parameter->getValue()->getAsBool() ? "LOOP" : "SINGLE";
}

void LoopOnOffTab::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    refresh();
}

void LoopOnOffTab::clicked()
{
    if (! isTabEnabled())
        return;
    if (auto* parameter = getXyEditor()->getXParameter())
        owner.setBoolOnSelection (*parameter, ! parameter->getValue()->getAsBool());
    repaint();
}
