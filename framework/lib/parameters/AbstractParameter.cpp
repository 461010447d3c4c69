#include "framework/lib/parameters/AbstractParameter.h"

#include "framework/lib/automation/BasicAutomationHandle.h"
#include "framework/lib/forwarding/ForwardingParameterValue.h"
#include "framework/lib/parameters/ParameterTypes.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractParameter::AbstractParameter (const juce::String& parameterName)
    : name (parameterName),
      ownStrategy (*this),
      strategy (&ownStrategy)
{
    ownStrategy.incReferenceCount();
}

AbstractParameter::~AbstractParameter()
{
    // The own strategy's last references go here, so that it is not deleted as a heap object.
    strategy = nullptr;
    ownStrategy.decReferenceCountWithoutDeleting();

    // The queues hold plain pointers, so that the message thread never delivers a change of a
    // destroyed parameter, every queued entry of this one is cancelled. A delegating parameter
    // takes its type from its target and may sit in any type's queue.
    if (everQueued.load (std::memory_order_acquire))
        for (auto* type : ParameterTypes::all())
            type->removeFromQueue (this);
}

AutomationHandle* AbstractParameter::createAutomationHandle (juce::AudioProcessor& processor, int hostIndex,
                                                             const juce::String& hostName, AutomationNormalizer* normalizer)
{
    automationHandle = new BasicAutomationHandle (processor, hostIndex, hostName, *this, normalizer);
    return automationHandle.get();
}

void AbstractParameter::addListener (ParameterChangeListener* listener, bool synchronous)
{
    (synchronous ? syncListeners : asyncListeners).add (listener);
}

void AbstractParameter::removeListener (ParameterChangeListener* listener, bool synchronous)
{
    (synchronous ? syncListeners : asyncListeners).remove (listener);
}

bool AbstractParameter::hasListeners() const
{
    return ! (syncListeners.isEmpty() && asyncListeners.isEmpty());
}

void AbstractParameter::notifyListeners (bool fromQueue)
{
    // Without listeners there is nobody to call and nothing to queue, on any thread.
    if (! hasListeners())
        return;

    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (! fromQueue)
        syncListeners.callListeners (this);

    if (! onMessageThread)
    {
        // Only an asynchronous listener needs the message thread to hear of the change; without
        // one a queue entry would only take room that other changes may need.
        if (! asyncListeners.isEmpty())
            if (auto* type = getType())
            {
                everQueued.store (true, std::memory_order_release);
                type->enqueueChange (this);
            }

        return;
    }

    asyncListeners.callListeners (this);
}

ChangeListenerStrategyPtr AbstractParameter::getChangeListenerStrategy() const
{
    if (ownStrategyCurrent.load (std::memory_order_acquire))
        return &ownStrategy;

    const juce::SpinLock::ScopedLockType sl (strategyLock);
    return strategy;
}

void AbstractParameter::setChangeListenerStrategy (ChangeListenerStrategy* newStrategy)
{
    ChangeListenerStrategyPtr previous (newStrategy);

    {
        const juce::SpinLock::ScopedLockType sl (strategyLock);
        std::swap (strategy, previous);
        ownStrategyCurrent.store (newStrategy == &ownStrategy, std::memory_order_release);
    }

    // The previous strategy is released here, outside the lock: a postponing strategy notifies
    // its parameter when it goes.
}

namespace
{
template <typename ForwardingValue>
void forwardValueObjects (Parameter& source, Parameter& copy)
{
    const std::pair<ParameterValue*, ParameterValue*> replaced[] = {
        { copy.getValue(), source.getValue() },
        { copy.getMinimum(), source.getMinimum() },
        { copy.getMaximum(), source.getMaximum() },
        { copy.getDefaultValue(), source.getDefaultValue() },
    };

    for (const auto& [own, forwarded] : replaced)
        own->replaceWith (new ForwardingValue (&copy, *forwarded));
}
} // namespace

ParameterDefPtr AbstractParameter::createForwardingCopy (const juce::String& newName, ParameterType* type)
{
    if (type == nullptr)
        type = getType();

    if (type == nullptr)
        return nullptr;

    auto copy = type->createParameter (newName);

    if (type->isFloat())
        forwardValueObjects<ForwardingFloatParameterValue> (*this, *copy);
    else if (type->isString())
        forwardValueObjects<ForwardingStringParameterValue> (*this, *copy);
    else if (type->isInt())
        forwardValueObjects<ForwardingIntParameterValue> (*this, *copy);
    else if (type->isBool())
        forwardValueObjects<ForwardingBoolParameterValue> (*this, *copy);

    return copy;
}

ParameterDefPtr AbstractParameter::createCopy (const juce::String& newName)
{
    auto* type = getType();

    if (type == nullptr)
        return nullptr;

    auto copy = type->createParameter (newName);

    auto copyList = [] (const ParameterValueList& from, ParameterValueList& to) {
        to.clear();

        for (auto* entry : from.getArray())
            to.addNew()->copyFrom (*entry);
    };

    copyList (*getChoices(), *copy->getChoices());
    copyList (*getValueList(), *copy->getValueList());
    copy->getValue()->copyFrom (*getValue());
    copy->getMinimum()->copyFrom (*getMinimum());
    copy->getMaximum()->copyFrom (*getMaximum());
    copy->getDefaultValue()->copyFrom (*getDefaultValue());
    return copy;
}
} // namespace hrbControllableLib
