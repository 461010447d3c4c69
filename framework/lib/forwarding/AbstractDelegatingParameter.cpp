/*
 * Answers for a target that the subclass supplies through getTarget. Value questions go through
 * answering(), which falls back to a shared detached parameter, while calls about the automation
 * handle test for a missing target themselves. In the other direction, the first own listener
 * switches on listening to the target, and parameterChanged then relays the target's changes to
 * the own listeners.
 */
#include "framework/lib/forwarding/AbstractDelegatingParameter.h"

#include "framework/api/AutomationNormalizer.h"
#include "framework/lib/parameters/DetachedParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractDelegatingParameter::AbstractDelegatingParameter (const juce::String& parameterName) : AbstractParameter (parameterName)
{
}

AbstractDelegatingParameter::~AbstractDelegatingParameter() = default;

const Parameter& AbstractDelegatingParameter::answering() const
{
    if (auto* target = getTarget())
        return *target;

    return DetachedParameter::getInstance();
}

ParameterValueList* AbstractDelegatingParameter::getChoices() const
{
    return choicesOverride != nullptr ? choicesOverride.get() : answering().getChoices();
}

AutomationHandle* AbstractDelegatingParameter::createAutomationHandle (juce::AudioProcessor& processor, int hostIndex,
                                                                       const juce::String& hostName, AutomationNormalizer* normalizer)
{
    if (auto* target = getTarget())
        return target->createAutomationHandle (processor, hostIndex, hostName, normalizer);

    // The call hands over the normalizer, so without a target to take it, it has to be deleted
    // here or it would leak.
    delete normalizer;
    return nullptr;
}

void AbstractDelegatingParameter::dropAutomationHandle()
{
    if (auto* target = getTarget())
        target->dropAutomationHandle();
}

AutomationHandle* AbstractDelegatingParameter::getAutomationHandle() const
{
    auto* target = getTarget();
    return target != nullptr ? target->getAutomationHandle() : nullptr;
}

void AbstractDelegatingParameter::setChoicesOverride (ParameterValueList* choices)
{
    choicesOverride = choices;
}

void AbstractDelegatingParameter::addListener (ParameterChangeListener* listener, bool synchronous)
{
    const juce::ScopedLock sl (subscriptionLock);
    // The base call comes first so that hasListeners() below already counts the new listener.
    AbstractParameter::addListener (listener, synchronous);

    if (! isListeningToTarget() && hasListeners())
    {
        // The flag is set before the call because the dynamic kind reads it while registering;
        // with the old value it would register with nothing.
        listening.store (true, std::memory_order_release);
        listenToTarget (true);
    }
}

void AbstractDelegatingParameter::removeListener (ParameterChangeListener* listener, bool synchronous)
{
    const juce::ScopedLock sl (subscriptionLock);
    AbstractParameter::removeListener (listener, synchronous);

    // With two listeners, removing one changes nothing here; removing the second ends the
    // listening.
    if (isListeningToTarget() && ! hasListeners())
    {
        listening.store (false, std::memory_order_release);
        listenToTarget (false);
    }
}

void AbstractDelegatingParameter::parameterChanged (ParameterPtr changed)
{
    // A late notice from a target that has since been replaced is dropped. Without the null test,
    // a null change would match a missing target and notify.
    if (changed != nullptr && changed.get() == getTarget())
        notifyListeners (false);
}
} // namespace hrbControllableLib
