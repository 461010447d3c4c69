#include "framework/toolbox/state/ControllableStateSerializer.h"

#include "framework/lib/converters/DefaultValueConverter.h"
#include "framework/lib/parameters/FrameworkLimits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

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
        const auto withPaths = writesPaths();
        beginControllable (controllable, prefix);

        for (auto* parameter : controllable.getParameters())
            if (! parameter->isExcludedFromState())
                writeParameter (*parameter, ! withPaths ? juce::String() : prefix.isEmpty() ? parameter->getName()
                                                                                            : prefix + "." + parameter->getName());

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

ControllableStateSerializer::ValueKind ControllableStateSerializer::kindOf (const Parameter& parameter)
{
    auto* type = parameter.getType();

    if (type == nullptr || type->isString())
        return ValueKind::text;

    return type->isBool() ? ValueKind::boolean : type->isInt() ? ValueKind::integer
                                                               : ValueKind::number;
}

std::string_view ControllableStateSerializer::writeValueText (const ParameterValue& value, ValueKind kind, NumberText& buffer)
{
    // Independent of the C locale: always a decimal point.
    if (kind == ValueKind::boolean)
        return value.getAsBool() ? "true" : "false";

    const auto result = kind == ValueKind::integer ? std::to_chars (buffer.data(), buffer.data() + buffer.size(), value.getAsInt())
                                                   : std::to_chars (buffer.data(), buffer.data() + buffer.size(), value.getAsDouble(),
                                                                    std::chars_format::general, 10);
    return { buffer.data(), static_cast<size_t> (result.ptr - buffer.data()) };
}

juce::String ControllableStateSerializer::valueToText (const ParameterValue& value) const
{
    juce::String text;
    useValueText (value, [&text] (std::string_view utf8) { text = juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size())); });
    return text;
}

bool ControllableStateSerializer::hasText (const ParameterValue& value, const juce::String& text) const
{
    const std::string_view expected (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto equal = false;
    useValueText (value, [&] (std::string_view utf8) { equal = utf8 == expected; });
    return equal;
}

juce::String ControllableStateSerializer::findInvalidText (const Parameter& parameter, const juce::String& text)
{
    auto* type = parameter.getType();

    if (type == nullptr || type->isString())
        return text.length() > hrbControllableLib::limits::maxRestoredTextLength
                   ? "a text of " + juce::String (text.length()) + " characters, more than " + juce::String (hrbControllableLib::limits::maxRestoredTextLength)
                   : juce::String();

    if (type->isBool())
        return {};

    const auto number = type->isInt() ? static_cast<double> (hrbControllableLib::DefaultValueConverter::parseInt (text)) : text.getDoubleValue();

    if (! std::isfinite (number))
        return "the number \"" + text.substring (0, 32) + "\", which is not finite";

    // Choices bound what the parameter may hold: a value beyond them would size whatever is
    // built from it (a snap mode makes a list of as many entries).
    if (auto* choices = parameter.getChoices(); choices != nullptr)
    {
        auto low = std::numeric_limits<double>::infinity(), high = -low;

        for (auto* choice : choices->getArray())
        {
            if (choice->isUndefined())
                continue;
            low = std::min (low, choice->getAsDouble());
            high = std::max (high, choice->getAsDouble());
        }

        if (low <= high && (number < low - hrbControllableLib::limits::doubleChoiceTolerance || number > high + hrbControllableLib::limits::doubleChoiceTolerance))
            return "the number " + text.substring (0, 32) + ", outside its choices " + juce::String (low) + " to " + juce::String (high);
    }

    return {};
}

int ControllableStateSerializer::textToValue (ParameterValue& value, const juce::String& text) const
{
    auto& parameter = *value.getParameter();

    if (findInvalidText (parameter, text).isNotEmpty())
        return 1;

    auto* type = parameter.getType();

    if (type == nullptr || type->isString())
        return value.setFromString (text);
    if (type->isBool())
        return value.setFromBool (text == "true");
    if (type->isInt())
        return value.setFromInt (hrbControllableLib::DefaultValueConverter::parseInt (text));
    return value.setFromDouble (text.getDoubleValue());
}
} // namespace hrbControllableToolbox
