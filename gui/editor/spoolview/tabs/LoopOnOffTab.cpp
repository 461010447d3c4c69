/*
 * Flips looping directly on a click; label and click both read the parameter from the looping
 * editor's x axis.
 */
#include "gui/editor/spoolview/tabs/LoopOnOffTab.h"

#include "framework/api/ParameterValue.h"
#include "gui/editor/editors/xy/XyModeEditorLoop.h"
#include "gui/editor/spoolview/SpoolviewComponent.h"

LoopOnOffTab::LoopOnOffTab (SpoolviewComponent& ownerView, float centreAngle, XyModeEditorLoop& loopingEditor)
    : SpoolviewTab (ownerView, {}, centreAngle, TabGeometry::TabKind::mode, &loopingEditor, nullptr)
{
}

bool LoopOnOffTab::shouldHighlight() const
{
    return isHovered();
}

juce::String LoopOnOffTab::getLabel() const
{
    const auto* looping = getXyEditor()->getXParameter();
    if (looping == nullptr)
        return {};
    return looping->getValue()->getAsBool() ? "LOOP" : "SINGLE";
}

void LoopOnOffTab::clicked()
{
    if (! isTabEnabled())
        return;
    // The edit loop's value decides for the whole selection: if it is on and another selected key
    // is off, both end up off.
    if (auto* looping = getXyEditor()->getXParameter())
        owner.setBoolOnSelection (*looping, ! looping->getValue()->getAsBool());
    repaint();
}
