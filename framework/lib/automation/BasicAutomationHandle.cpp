/*
 * Connects one parameter with one of the host processor's published parameters, in both
 * directions. A host value arrives in setFromHost, is turned into a real value by the normalizer
 * and is written through the shortcut bound for the parameter's kind. In the other direction
 * setBool, setInt and setDouble normalize a value and hand it to the published parameter, without
 * writing the parameter themselves. The kind is worked out at construction and selects the
 * conversion; host writes to a text parameter are ignored.
 */
#include "framework/lib/automation/BasicAutomationHandle.h"

#include "framework/lib/automation/AutomationLimits.h"
#include "framework/lib/automation/BoolAutomationNormalizer.h"
#include "framework/lib/automation/ChoiceAutomationNormalizer.h"
#include "framework/lib/automation/LinearAutomationNormalizer.h"
#include "framework/lib/automation/NormalizedRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

namespace
{
/** The whole number nearest to the value, ties to even, limited to the range of int. */
int nearestInt (double value)
{
    // jlimit would let a NaN through, and casting that to int is undefined.
    if (std::isnan (value))
        return 0;

    constexpr double lowest = std::numeric_limits<int>::lowest();
    constexpr double highest = std::numeric_limits<int>::max();
    // The limit comes before the cast because a double outside the range of int cannot be
    // converted. Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int> (std::nearbyint (juce::jlimit (lowest, highest, value)));
}

double readDouble (const ParameterValue* value)
{
    return value != nullptr ? value->getAsDouble() : 0.0;
}
} // namespace

// Takes ownership of a given normalizer; null selects a default one to suit the parameter.
BasicAutomationHandle::BasicAutomationHandle (juce::AudioProcessor& hostProcessor, int index, const juce::String& hostName,
                                              Parameter& automated, AutomationNormalizer* givenNormalizer)
    : parameter (&automated),
      kind (kindOf (automated)),
      normalizer (givenNormalizer != nullptr ? std::unique_ptr<AutomationNormalizer> (givenNormalizer)
                                             : defaultNormalizerFor (automated)),
      hostIndex (index),
      name (hostName.isNotEmpty() ? hostName : automated.getName()),
      processor (&hostProcessor)
{
    if (auto* value = automated.getValue())
    {
        // Binds just the shortcut that setFromHost will write through for this kind; text needs
        // none.
        if (kind == Kind::floatValue)
            floatShortcut.rebind (*value);
        else if (kind == Kind::intValue)
            intShortcut.rebind (*value);
        else if (kind == Kind::boolValue)
            boolShortcut.rebind (*value);
    }
}

BasicAutomationHandle::~BasicAutomationHandle()
{
    processor = nullptr;
}

BasicAutomationHandle::Kind BasicAutomationHandle::kindOf (const Parameter& parameter)
{
    const auto* type = parameter.getType();

    // A parameter without a type counts as text, so setFromHost leaves it alone.
    if (type == nullptr || type->isString())
        return Kind::text;

    if (type->isFloat())
        return Kind::floatValue;

    if (type->isInt())
        return Kind::intValue;

    return type->isBool() ? Kind::boolValue : Kind::text;
}

std::unique_ptr<AutomationNormalizer> BasicAutomationHandle::defaultNormalizerFor (const Parameter& parameter)
{
    // Bool is tested before the choices because a bool parameter has choices of its own (see
    // ParameterTypeBool) and would otherwise get the choice normalizer.
    if (kindOf (parameter) == Kind::boolValue)
        return std::make_unique<BoolAutomationNormalizer>();

    const auto* choices = parameter.getChoices();

    if (choices != nullptr && choices->size() > 0)
        return std::make_unique<ChoiceAutomationNormalizer> (parameter);

    return std::make_unique<LinearAutomationNormalizer>();
}

double BasicAutomationHandle::minimum() const { return readDouble (parameter->getMinimum()); }
double BasicAutomationHandle::maximum() const { return readDouble (parameter->getMaximum()); }

bool BasicAutomationHandle::canNormalize() const
{
    // Bool and text skip the range check, since toNormalized converts them without using the
    // limits.
    return kind == Kind::boolValue || kind == Kind::text || normalizer->canNormalize (minimum(), maximum());
}

float BasicAutomationHandle::toNormalized (const ParameterValue& value) const
{
    switch (kind)
    {
        case Kind::floatValue:
        case Kind::intValue: return normalizer->toNormalized (value.getAsDouble(), minimum(), maximum());
        case Kind::boolValue: return value.getAsBool() ? 1.0f : 0.0f;
        case Kind::text: break;
    }

    return 0.0f;
}

double BasicAutomationHandle::valueForNormalized (float normalized) const
{
    // The clamp also turns a NaN from the host into 0 before the normalizer sees it. For an int
    // parameter a result of 2.6 becomes 3.
    const double value = normalizer->fromNormalized (clampNormalized (normalized), minimum(), maximum());
    return kind == Kind::intValue ? nearestInt (value) : value;
}

void BasicAutomationHandle::setFromHost (float normalized)
{
    switch (kind)
    {
        case Kind::floatValue: floatShortcut.set (valueForNormalized (normalized)); break;
        // The value is already whole and within the range of int, so this cast loses nothing.
        case Kind::intValue: intShortcut.set (static_cast<int> (valueForNormalized (normalized))); break;
        case Kind::boolValue: boolShortcut.set (clampNormalized (normalized) > automationLimits::boolThreshold); break;
        case Kind::text: break;
    }
}

juce::String BasicAutomationHandle::getTextForNormalized (float normalized) const
{
    const auto* converter = parameter->getValueConverter();
    juce::String text;

    // Without a converter the text is that of the current value, whatever position was asked for.
    if (converter == nullptr || kind == Kind::text)
        return parameter->getValue()->getAsString();

    // The type of the first argument picks the converter's overload, hence the separate calls for
    // bool, int and double.
    const int status = kind == Kind::boolValue  ? converter->convert (clampNormalized (normalized) > automationLimits::boolThreshold, text)
                       : kind == Kind::intValue ? converter->convert (static_cast<int> (valueForNormalized (normalized)), text)
                                                : converter->convert (valueForNormalized (normalized), text);
    return status == 0 ? text : juce::String();
}

float BasicAutomationHandle::getNormalizedForText (const juce::String& text) const
{
    const auto* converter = parameter->getValueConverter();

    if (converter == nullptr || kind == Kind::text)
        return 0.0f;

    if (kind == Kind::boolValue)
    {
        bool value = false;
        // Status 0 means success. Text that cannot be converted gives 0, the same as false.
        return converter->convert (text, value) == 0 && value ? 1.0f : 0.0f;
    }

    double value = 0.0;

    // Unreadable text for a number falls back to the current position instead of jumping to an end
    // of the range.
    if (converter->convert (text, value) != 0)
        return getNormalizedValue();

    return normalizer->toNormalized (value, minimum(), maximum());
}

// Looks the published parameter up on each call. The index must be its position in the processor's
// list; JUCE's array answers null for an index out of range, so callers test the result.
juce::AudioProcessorParameter* BasicAutomationHandle::hostParameter() const
{
    if (processor == nullptr)
        return nullptr;

    const auto& published = processor->getParameters();
    jassert (juce::isPositiveAndBelow (hostIndex, published.size()));
    return published[hostIndex];
}

void BasicAutomationHandle::sendToHost (float normalized)
{
    // JUCE sets the published parameter's own value here before it tells the listeners.
    if (auto* published = hostParameter())
        published->setValueNotifyingHost (normalized);
}

// Call this before the first value of a drag and endGesture after the last; JUCE expects the two
// in matched pairs.
void BasicAutomationHandle::beginGesture()
{
    if (auto* published = hostParameter())
        published->beginChangeGesture();
}

void BasicAutomationHandle::endGesture()
{
    if (auto* published = hostParameter())
        published->endChangeGesture();
}

void BasicAutomationHandle::setBool (bool value)
{
    sendToHost (value ? 1.0f : 0.0f);
}

void BasicAutomationHandle::setInt (int value)
{
    const auto* low = parameter->getMinimum();
    const auto* high = parameter->getMaximum();
    // The limits are read as ints to match the value, and a missing limit counts as 0.
    sendToHost (normalizer->toNormalized (value, low != nullptr ? low->getAsInt() : 0, high != nullptr ? high->getAsInt() : 0));
}

void BasicAutomationHandle::setDouble (double value)
{
    if (kind == Kind::intValue)
    {
        // A NaN sends nothing. Other values are limited to the range of int and then cut toward
        // zero, so 2.7 is sent as 2, whereas valueForNormalized rounds to the nearest.
        if (! std::isnan (value))
            setInt (static_cast<int> (juce::jlimit<double> (std::numeric_limits<int>::lowest(), std::numeric_limits<int>::max(), value)));

        return;
    }

    sendToHost (normalizer->toNormalized (value, minimum(), maximum()));
}
} // namespace hrbControllableLib
