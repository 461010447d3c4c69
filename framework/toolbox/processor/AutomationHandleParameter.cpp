/*
 * Presents an automation handle to the host through JUCE's parameter interface. The constructor
 * settles once whether the handle's parameter holds a float, and both text getters then pass their
 * result through forHost, which shortens float texts only. Text coming from the host takes no such
 * step and goes to the handle unchanged.
 */
#include "framework/toolbox/processor/AutomationHandleParameter.h"

#include "framework/api/Parameter.h"
#include "framework/lib/automation/AutomationLimits.h"
#include "framework/toolbox/processor/HostParameterText.h"

namespace hrbControllableToolbox
{
namespace
{
// A handle without a parameter, or a parameter without a type, counts as not float, so its texts
// stay whole.
bool holdsFloat (const hrbControllableAPI::AutomationHandle& handle)
{
    const auto* parameter = handle.getParameter();
    const auto* type = parameter != nullptr ? parameter->getType() : nullptr;
    return type != nullptr && type->isFloat();
}
} // namespace

AutomationHandleParameter::AutomationHandleParameter (hrbControllableAPI::AutomationHandle& automationHandle, const juce::String& parameterPath)
    : AudioProcessorParameterWithID (juce::ParameterID (makeHostParameterId (parameterPath), 1), automationHandle.getName()),
      handle (&automationHandle),
      showsFloat (holdsFloat (automationHandle))
{
}

juce::String AutomationHandleParameter::forHost (const juce::String& text) const
{
    return showsFloat ? shortenNumberText (text, hrbControllableLib::automationLimits::hostTextSignificantDigits) : text;
}

juce::String AutomationHandleParameter::getCurrentValueAsText() const
{
    const auto* parameter = handle->getParameter();
    const auto* value = parameter != nullptr ? parameter->getValue() : nullptr;
    return value != nullptr ? forHost (value->getAsString()) : juce::String();
}

juce::String AutomationHandleParameter::getText (float normalizedValue, int maximumLength) const
{
    // Shortening before the length cut leaves room for an exponent or unit that follows the
    // digits.
    return forHost (handle->getTextForNormalized (normalizedValue)).substring (0, maximumLength);
}

float AutomationHandleParameter::getValueForText (const juce::String& text) const
{
    return handle->getNormalizedForText (text);
}
} // namespace hrbControllableToolbox
