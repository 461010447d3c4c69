#pragma once

#include "framework/toolbox/widgets/ParameterValueProvider.h"
#include "framework/toolbox/widgets/WidgetListener.h"

#include "framework/api/AutomationHandle.h"

namespace hrbControllableToolbox
{
/** The part every widget-side listener shares: the value it edits, read and written as T (bool,
    double, text, or for int the value's choice index), and the automation handle through which
    edits of the parameter's own value reach the host. */
template <typename T>
class ParameterComponentListener : public WidgetListener
{
public:
    ParameterComponentListener (hrbControllableAPI::Parameter& parameter, int listIndex) : provider (parameter, listIndex) {}

    /** The parameter's handle when the widget edits the parameter's value; list entries are not
        automated, so a widget bound to one writes it directly. */
    hrbControllableAPI::AutomationHandle* getAutomationHandle() const
    {
        return provider.bindsValue() ? provider.getParameter().getAutomationHandle() : nullptr;
    }

    bool hasAutomationHandle() const { return getAutomationHandle() != nullptr; }
    hrbControllableAPI::ParameterValuePtr getTargetValue() const { return provider.getValue(); }
    hrbControllableAPI::Parameter& getParameter() const { return provider.getParameter(); }

    /** The target value as T; T's zero when there is no target. */
    T read() const;

    /** Writes the target value; nothing when there is none. */
    void write (const T& value);

    /** Writes when the target is undefined or reads differently. */
    void writeIfChanged (const T& value)
    {
        if (const auto target = getTargetValue())
            if (target->isUndefined() || ! (read() == value))
                write (value);
    }

protected:
    ParameterValueProvider provider;
};

template <>
inline bool ParameterComponentListener<bool>::read() const
{
    const auto target = getTargetValue();
    return target != nullptr && target->getAsBool();
}

template <>
inline void ParameterComponentListener<bool>::write (const bool& value)
{
    if (const auto target = getTargetValue())
        target->setFromBool (value);
}

template <>
inline double ParameterComponentListener<double>::read() const
{
    const auto target = getTargetValue();
    return target != nullptr ? target->getAsDouble() : 0.0;
}

template <>
inline void ParameterComponentListener<double>::write (const double& value)
{
    if (const auto target = getTargetValue())
        target->setFromDouble (value);
}

template <>
inline juce::String ParameterComponentListener<juce::String>::read() const
{
    const auto target = getTargetValue();
    return target != nullptr ? target->getAsString() : juce::String();
}

template <>
inline void ParameterComponentListener<juce::String>::write (const juce::String& value)
{
    if (const auto target = getTargetValue())
        target->setFromString (value);
}

/** An int is the index of the value's choice. */
template <>
inline int ParameterComponentListener<int>::read() const
{
    const auto target = getTargetValue();
    return target != nullptr ? target->getChoiceIndex() : -1;
}

/** Copies the choice at the index into the value; nothing for an index without a choice. */
template <>
inline void ParameterComponentListener<int>::write (const int& choiceIndex)
{
    const auto* choices = getParameter().getChoices();
    const auto choice = choices != nullptr ? choices->get (choiceIndex) : nullptr;

    if (const auto target = getTargetValue(); target != nullptr && choice != nullptr)
        target->copyFrom (*choice);
}
} // namespace hrbControllableToolbox
