#pragma once

#include "framework/api/AutomationHandle.h"
#include "framework/api/ParameterValue.h"

namespace hrbControllableToolbox
{
/** Sends a value to the host through the handle as the value's parameter takes it: as a double,
    an int or a bool; a text parameter sends nothing. */
void sendThroughHandle (hrbControllableAPI::AutomationHandle& handle, const hrbControllableAPI::ParameterValue& value);

/** The same, as one gesture of its own. */
void sendAsGesture (hrbControllableAPI::AutomationHandle& handle, const hrbControllableAPI::ParameterValue& value);

/** Commits a text typed for the value: writes it when the value is undefined or shows another
    text, then, for an automated parameter, sends the value to the host as one gesture. */
void commitText (hrbControllableAPI::ParameterValue& target, hrbControllableAPI::AutomationHandle* handle, const juce::String& text);
} // namespace hrbControllableToolbox
