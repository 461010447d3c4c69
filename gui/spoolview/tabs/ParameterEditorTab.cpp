/*
 * Passes null for both editors, so the base's isActive stays false unless a subclass overrides it.
 */
#include "gui/spoolview/tabs/ParameterEditorTab.h"

ParameterEditorTab::ParameterEditorTab (TabOwner& ownerView, const juce::String& labelText, float centreAngle, const juce::String& tooltip)
    : SpoolviewTab (ownerView, labelText, centreAngle, TabGeometry::TabKind::action, nullptr, nullptr)
{
    setTooltip (tooltip);
}
