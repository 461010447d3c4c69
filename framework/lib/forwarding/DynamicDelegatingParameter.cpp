/*
 * Resolves its target anew on each read by asking the provider for the current controllable and
 * comparing it with the published binding. Reads on any thread go through getTarget, which takes
 * the published target or calls bind to look it up and publish it. A new binding only marks the
 * registration stale; updateRegistration then moves the listener to the new target, and runs only
 * on the message thread.
 */
#include "framework/lib/forwarding/DynamicDelegatingParameter.h"

#include "framework/api/AutomationNormalizer.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

DynamicForwardingChangeListener::DynamicForwardingChangeListener (Parameter& key, DynamicDelegatingParameter& servedParameter)
    : ForwardingChangeListener (key, servedParameter, false), served (servedParameter)
{
}

void DynamicForwardingChangeListener::parameterChanged (ParameterPtr changed)
{
    // Called for its effect: the binding and the registration move to the new target first, so
    // that listeners notified next read the new values.
    served.getTarget();
    ForwardingChangeListener::parameterChanged (changed);
}

DynamicDelegatingParameter::DynamicDelegatingParameter (const juce::String& parameterName, const juce::String& target,
                                                        ControllableProvider& controllableProvider, Parameter* key)
    : AbstractDelegatingParameter (parameterName), targetName (target), provider (controllableProvider)
{
    if (key != nullptr)
        keyListener = std::make_unique<DynamicForwardingChangeListener> (*key, *this);

    getTarget();
}

DynamicDelegatingParameter::~DynamicDelegatingParameter()
{
    // The key listener goes first, so that no change of the key can reach this object while it is
    // being taken down.
    keyListener.reset();

    if (registeredTarget != nullptr)
        registeredTarget->removeListener (const_cast<DynamicDelegatingParameter*> (this), false);
}

AutomationHandle* DynamicDelegatingParameter::createAutomationHandle (juce::AudioProcessor&, int, const juce::String&,
                                                                      AutomationNormalizer* normalizer)
{
    delete normalizer;
    return nullptr;
}

namespace
{
// Without a message manager there is only one thread that matters, the caller's.
bool isMessageThread()
{
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

Parameter* DynamicDelegatingParameter::getTarget() const
{
    Controllable* controllable = nullptr;
    provider.getValue (nullptr, controllable);

    const bool onMessageThread = isMessageThread();
    Parameter* target = nullptr;

    // An even version means no write is under way. If it reads 4 here and 6 after the target is
    // read, a rebind came in between and the target may belong to another controllable, so it is
    // looked up again.
    if (const auto version = bindVersion.load(); (version & 1u) == 0 && currentControllable.load() == controllable)
    {
        target = currentTarget.load();

        if (bindVersion.load() != version)
            target = bind (controllable);
    }
    else
    {
        target = bind (controllable);
    }

    if (onMessageThread && registrationStale.load())
        updateRegistration();

    return target;
}

Parameter* DynamicDelegatingParameter::bind (Controllable* controllable) const
{
    // Looked up outside the lock: a dispatching controllable may build its list on a first look-up.
    auto* target = controllable != nullptr ? controllable->getParameter (targetName) : nullptr;

    const juce::SpinLock::ScopedLockType sl (bindLock);

    // Two threads may look up the same pair at once; the second finds it published and leaves the
    // version alone. A real change takes the version from 4 to 5 during the writes and to 6 after
    // them.
    if (currentControllable.load() != controllable || currentTarget.load() != target)
    {
        bindVersion.fetch_add (1);
        currentTarget.store (target);
        currentControllable.store (controllable);
        bindVersion.fetch_add (1);
        // Set after the pair is stored, so whoever clears the flag finds the new target.
        registrationStale.store (true);
    }

    return target;
}

void DynamicDelegatingParameter::listenToTarget (bool)
{
    // On another thread the change is only marked, and the next read on the message thread carries
    // it out.
    registrationStale.store (true);

    if (isMessageThread())
        updateRegistration();
}

void DynamicDelegatingParameter::updateRegistration() const
{
    // The flag is cleared before the target is read. A rebind that comes later sets it again and
    // is handled on a later call instead of being lost.
    if (! registrationStale.exchange (false))
        return;

    auto* target = currentTarget.load();

    // Done even when nobody listens, since callers hold plain pointers. The list only grows, so an
    // earlier target outlives its replacement.
    if (target != nullptr)
        usedTargets.addIfNotAlreadyThere (target);

    auto* heard = isListeningToTarget() ? target : nullptr;

    if (heard == registeredTarget)
        return;

    auto* self = const_cast<DynamicDelegatingParameter*> (this);

    if (registeredTarget != nullptr)
        registeredTarget->removeListener (self, false);

    registeredTarget = heard;

    if (heard != nullptr)
        heard->addListener (self, false);
}
} // namespace hrbControllableLib
