#pragma once

#include "framework/api/AutomationHandle.h"
#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <memory>

namespace juce
{
class AudioProcessor;
class AudioProcessorParameter;
} // namespace juce

namespace hrbControllableLib
{
/** The handle a parameter creates when it is published to the host. It reaches the host through
    the processor's parameter at its host index: gestures begin and end there, and the setters
    call its setValueNotifyingHost, which comes back through setFromHost before the host is told,
    so changes made in the plug-in take the same road as host automation. */
class BasicAutomationHandle : public hrbControllableAPI::AutomationHandle
{
public:
    /** Without a normalizer, a bool parameter gets a bool one, a parameter with choices a choice
        one, any other a linear one; an empty name stands for the parameter's own. */
    BasicAutomationHandle (juce::AudioProcessor& processor, int hostIndex, const juce::String& name,
                           hrbControllableAPI::Parameter& parameter, hrbControllableAPI::AutomationNormalizer* normalizer);
    ~BasicAutomationHandle() override;

    void beginGesture() override;
    void endGesture() override;
    void setBool (bool value) override;
    void setInt (int value) override;
    void setDouble (double value) override;

    float getNormalizedValue() const override { return toNormalized (*parameter->getValue()); }
    float getNormalizedDefault() const override { return toNormalized (*parameter->getDefaultValue()); }

    /** Host values are limited to 0 to 1; an int takes the nearest whole value (ties to even), a
        bool is set above 0.5; a text parameter ignores the host. The value is written through the
        shortcut to the stored value bound at construction: without locks or allocation, without
        the value object's own limits, notifying when it changed. */
    void setFromHost (float normalized) override;

    hrbControllableAPI::Parameter* getParameter() const override { return parameter.get(); }
    juce::String getName() const override { return name; }
    int getHostIndex() const override { return hostIndex; }

    juce::String getTextForNormalized (float normalized) const override;
    float getNormalizedForText (const juce::String& text) const override;

    /** The host value of one of the parameter's value objects. */
    float toNormalized (const hrbControllableAPI::ParameterValue& value) const;

    /** Whether the normalizer maps the parameter's current limits (or choices) onto 0 to 1. */
    bool canNormalize() const;

    const hrbControllableAPI::AutomationNormalizer& getNormalizer() const noexcept { return *normalizer; }

private:
    enum class Kind
    {
        floatValue,
        intValue,
        boolValue,
        text
    };

    static Kind kindOf (const hrbControllableAPI::Parameter& parameter);
    static std::unique_ptr<hrbControllableAPI::AutomationNormalizer> defaultNormalizerFor (const hrbControllableAPI::Parameter& parameter);

    double minimum() const;
    double maximum() const;

    /** The parameter value of a host value, an int's already whole. */
    double valueForNormalized (float normalized) const;

    /** Tells the host of a new value through the processor's parameter at the host index. */
    void sendToHost (float normalized);
    juce::AudioProcessorParameter* hostParameter() const;

    const hrbControllableAPI::ParameterPtr parameter;
    const Kind kind;
    const std::unique_ptr<hrbControllableAPI::AutomationNormalizer> normalizer;
    const int hostIndex;
    const juce::String name;
    juce::AudioProcessor* processor;

    /** Only the shortcut of the parameter's type is bound. */
    BoolShortcutValue boolShortcut;
    IntShortcutValue intShortcut;
    FloatShortcutValue floatShortcut;
};
} // namespace hrbControllableLib
