/*
 * Carries widget edits to the host's automation handle, picking the setter by the type of the
 * parameter that the value belongs to.
 */
#include "framework/toolbox/widgets/HandleWrites.h"

#include "framework/api/Parameter.h"

namespace hrbControllableToolbox
{
void sendThroughHandle (hrbControllableAPI::AutomationHandle& handle, const hrbControllableAPI::ParameterValue& value)
{
    const auto* parameter = value.getParameter();
    const auto* type = parameter != nullptr ? parameter->getType() : nullptr;

    // Without a parameter or type there is no setter to pick, so such a value is dropped just like
    // text.
    if (type == nullptr || type->isString())
        return;

    if (type->isFloat())
        handle.setDouble (value.getAsDouble());
    else if (type->isInt())
        handle.setInt (value.getAsInt());
    else if (type->isBool())
        handle.setBool (value.getAsBool());
}

void sendAsGesture (hrbControllableAPI::AutomationHandle& handle, const hrbControllableAPI::ParameterValue& value)
{
    handle.beginGesture();
    sendThroughHandle (handle, value);
    handle.endGesture();
}

void commitText (hrbControllableAPI::ParameterValue& target, hrbControllableAPI::AutomationHandle* handle, const juce::String& text)
{
    if (target.isUndefined() || target.getAsString() != text)
        target.setFromString (text);

    // The target is sent, not the typed text, so the host gets the value's own reading of it;
    // unchanged text is sent too.
    if (handle != nullptr)
        sendAsGesture (*handle, target);
}
} // namespace hrbControllableToolbox
