#include "framework/toolbox/state/ControllableStateSerializer.h"

#include "framework/lib/converters/DefaultValueConverter.h"
#include "framework/lib/parameters/FrameworkLimits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

namespace
{
/** Room for the shortest scientific text of any double. */
using ShortestText = std::array<char, 32>;

/** What std::to_chars writes for the value in general notation with 10 significant digits (the
    style of printf's %.10g), made from the value's shortest round-trip digits: their conversion
    costs a fraction of the exact one at a given precision, and a state writes and compares
    thousands of numbers. Those digits lie within half a unit in the last place of the value, so
    rounded to 10 digits they give what the value rounded to 10 gives, unless they end exactly
    halfway between two 10-digit numbers: then, and for a value that is not finite or subnormal
    (whose last place is no longer small beside 10 digits), the result is empty and the caller
    takes the exact conversion. out needs room for 24 characters. */
std::string_view writeTenSignificantDigits (double value, char* out)
{
    constexpr int precision = 10;

    if (! std::isnormal (value) && value != 0.0)
        return {};

    ShortestText shortest;
    const auto* end = std::to_chars (shortest.data(), shortest.data() + shortest.size(), value, std::chars_format::scientific).ptr;
    const auto* p = shortest.data();
    const bool negative = *p == '-';
    p += negative ? 1 : 0;

    // "d.ddde+XX": the digits without the point, then the exponent.
    std::array<char, 24> digits {};
    int count = 0;

    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[static_cast<size_t> (count++)] = *p;

    const bool negativeExponent = *++p == '-';
    int exponent = 0;

    for (++p; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');

    exponent = negativeExponent ? -exponent : exponent;

    if (count > precision)
    {
        if (count == precision + 1 && digits[precision] == '5')
            return {};

        const bool roundUp = digits[precision] >= '5';
        count = precision;

        if (roundUp)
        {
            int i = precision - 1;

            for (; i >= 0 && digits[static_cast<size_t> (i)] == '9'; --i)
                digits[static_cast<size_t> (i)] = '0';

            if (i >= 0)
            {
                ++digits[static_cast<size_t> (i)];
            }
            else
            {
                digits[0] = '1';
                count = 1;
                ++exponent;
            }
        }
    }

    while (count > 1 && digits[static_cast<size_t> (count - 1)] == '0')
        --count;

    auto* o = out;
    const auto digit = [&digits] (int i) { return digits[static_cast<size_t> (i)]; };

    if (negative)
        *o++ = '-';

    if (exponent < -4 || exponent >= precision)
    {
        *o++ = digit (0);

        if (count > 1)
            *o++ = '.';

        for (int i = 1; i < count; ++i)
            *o++ = digit (i);

        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs (exponent);

        if (magnitude < 10)
            *o++ = '0';

        o = std::to_chars (o, o + 3, magnitude).ptr;
    }
    else if (exponent >= 0)
    {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < count ? digit (i) : '0';

        if (count > exponent + 1)
            *o++ = '.';

        for (int i = exponent + 1; i < count; ++i)
            *o++ = digit (i);
    }
    else
    {
        *o++ = '0';
        *o++ = '.';

        for (int i = 1; i < -exponent; ++i)
            *o++ = '0';

        for (int i = 0; i < count; ++i)
            *o++ = digit (i);
    }

    return { out, static_cast<size_t> (o - out) };
}
} // namespace

void ControllableStateSerializer::addControllable (Controllable& controllable, const juce::String& prefix)
{
    controllables.add (&controllable);
    prefixes.add (prefix);
}

void ControllableStateSerializer::writeAll()
{
    clearOutput();
    const auto withPaths = writesPaths();

    for (int i = 0; i < controllables.size(); ++i)
    {
        auto& controllable = *controllables.getObjectPointerUnchecked (i);
        const auto& prefix = prefixes[i];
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

    if (kind == ValueKind::integer)
        return { buffer.data(), static_cast<size_t> (std::to_chars (buffer.data(), buffer.data() + buffer.size(), value.getAsInt()).ptr - buffer.data()) };

    const auto number = value.getAsDouble();

    if (const auto text = writeTenSignificantDigits (number, buffer.data()); ! text.empty())
        return text;

    const auto* end = std::to_chars (buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::general, 10).ptr;
    return { buffer.data(), static_cast<size_t> (end - buffer.data()) };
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
