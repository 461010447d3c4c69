#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
/** Converts a value among bool, int, double and text. Every conversion takes the source and writes
    the target, returning 0 on success; a non-zero status means the target must not be used. */
class ValueConverter : public virtual juce::ReferenceCountedObject
{
public:
    ~ValueConverter() override = default;

    virtual int convert (const bool& source, bool& target) const = 0;
    virtual int convert (const int& source, bool& target) const = 0;
    virtual int convert (const double& source, bool& target) const = 0;
    virtual int convert (const juce::String& source, bool& target) const = 0;

    virtual int convert (const bool& source, int& target) const = 0;
    virtual int convert (const int& source, int& target) const = 0;
    virtual int convert (const double& source, int& target) const = 0;
    virtual int convert (const juce::String& source, int& target) const = 0;

    virtual int convert (const bool& source, double& target) const = 0;
    virtual int convert (const int& source, double& target) const = 0;
    virtual int convert (const double& source, double& target) const = 0;
    virtual int convert (const juce::String& source, double& target) const = 0;

    virtual int convert (const bool& source, juce::String& target) const = 0;
    virtual int convert (const int& source, juce::String& target) const = 0;
    virtual int convert (const double& source, juce::String& target) const = 0;
    virtual int convert (const juce::String& source, juce::String& target) const = 0;

    /** The text an undefined value shows. */
    virtual juce::String getUndefinedText() const = 0;
};

using ValueConverterPtr = juce::ReferenceCountedObjectPtr<ValueConverter>;
} // namespace hrbControllableAPI
