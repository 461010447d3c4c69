#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
class Parameter;

/** One parameter bound to one host parameter index. Changes made in the plug-in take the host's
    road: beginGesture, one or more setters, endGesture; each setter asks the host to set the
    normalized value, and the host's answer comes back through setFromHost, which writes the
    parameter. setFromHost and the normalized reads run on any thread, the audio thread included,
    without locks; gestures and setters run on the message thread. */
class AutomationHandle : public virtual juce::ReferenceCountedObject
{
public:
    ~AutomationHandle() override = default;

    virtual void beginGesture() = 0;
    virtual void endGesture() = 0;

    virtual void setBool (bool value) = 0;
    virtual void setInt (int value) = 0;

    /** On an int parameter, the value truncated toward zero as an int. */
    virtual void setDouble (double value) = 0;

    virtual float getNormalizedValue() const = 0;
    virtual float getNormalizedDefault() const = 0;

    /** Writes the parameter from a host value; values outside 0 to 1 are taken as the nearer end.
        Runs on the host's thread, the audio thread included: takes no lock, allocates nothing. */
    virtual void setFromHost (float normalized) = 0;

    /** The parameter that holds the automated value. */
    virtual Parameter* getParameter() const = 0;

    /** The name the host shows. */
    virtual juce::String getName() const = 0;

    virtual int getHostIndex() const = 0;

    /** The text the parameter would show for a host value, for automation lanes. */
    virtual juce::String getTextForNormalized (float normalized) const = 0;

    /** The host value of a text typed in the host, read as the parameter reads texts. */
    virtual float getNormalizedForText (const juce::String& text) const = 0;
};

using AutomationHandlePtr = juce::ReferenceCountedObjectPtr<AutomationHandle>;
} // namespace hrbControllableAPI
