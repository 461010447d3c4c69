/*
 * Chooses between two palette colours by combining two optional flags with the mouse state; an
 * absent flag counts as off.
 */
#include "gui/spoolview/editors/PreparationColour.h"

#include "framework/api/ParameterValue.h"
#include "gui/look/Palette.h"

juce::Colour preparationColour (const hrbControllableAPI::ParameterPtr& adjusting, const hrbControllableAPI::ParameterPtr& rendering,
                                bool mouseHeld)
{
    const auto isOn = [] (const hrbControllableAPI::ParameterPtr& flag) { return flag != nullptr && flag->getValue()->getAsBool(); };
    return isOn (adjusting) || isOn (rendering) || mouseHeld ? Palette::highlightDimColour : Palette::highlightColour;
}
