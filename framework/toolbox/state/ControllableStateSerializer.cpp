#include "framework/toolbox/state/ControllableStateSerializer.h"

#include "framework/lib/converters/DefaultValueConverter.h"

#include <charconv>

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

void ControllableStateSerializer::addControllable (Controllable& controllable, const juce::String& prefix)
{
    controllables.add (&controllable);
    prefixes.add (prefix);
}

void ControllableStateSerializer::writeAll()
{
    clearOutput();

    for (int i = 0; i < controllables.size(); ++i)
    {
        auto& controllable = *controllables.getObjectPointerUnchecked (i);
        const auto& prefix = prefixes[i];
        beginControllable (controllable, prefix);

        for (auto* parameter : controllable.getParameters())
            if (! parameter->isExcludedFromState())
                writeParameter (*parameter, prefix.isEmpty() ? parameter->getName() : prefix + "." + parameter->getName());

        endControllable();
    }
}

ParameterPtr ControllableStateSerializer::findParameterByPath (const juce::String& path) const
{
    for (int i = 0; i < controllables.size(); ++i)
    {
        const auto& prefix = prefixes[i];

        if (prefix.isNotEmpty() && ! path.startsWith (prefix))
            continue;

        const auto name = prefix.isEmpty() ? path : path.substring (prefix.length() + 1);

        if (auto* parameter = controllables.getObjectPointerUnchecked (i)->getParameter (name))
            return parameter;
    }

    return nullptr;
}

juce::String ControllableStateSerializer::valueToText (const ParameterValue& value) const
{
    if (value.isUndefined())
        return {};

    auto* type = value.getParameter()->getType();

    if (type == nullptr || type->isString())
        return value.getAsString();

    if (type->isBool())
        return value.getAsBool() ? "true" : "false";

    if (type->isInt())
        return juce::String (value.getAsInt());

    // Shortest general notation with 10 significant digits, independent of the C locale.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value.getAsDouble(), std::chars_format::general, 10);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

void ControllableStateSerializer::textToValue (ParameterValue& value, const juce::String& text) const
{
    auto* type = value.getParameter()->getType();

    if (type == nullptr || type->isString())
        value.setFromString (text);
    else if (type->isBool())
        value.setFromBool (text == "true");
    else if (type->isInt())
        value.setFromInt (hrbControllableLib::DefaultValueConverter::parseInt (text));
    else
        value.setFromDouble (text.getDoubleValue());
}
} // namespace hrbControllableToolbox
