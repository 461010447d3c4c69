#pragma once

#include "framework/api/Controllable.h"
#include "framework/lib/forwarding/AbstractDelegatingParameter.h"
#include "framework/lib/forwarding/ForwardingChangeListener.h"
#include "framework/lib/values/DynamicValueProvider.h"

#include <atomic>
#include <memory>

namespace hrbControllableLib
{
class DynamicDelegatingParameter;

/** Makes a dynamic delegating parameter follow a key parameter: each change of the key
    re-resolves the target and notifies the delegating parameter's listeners. */
class DynamicForwardingChangeListener final : public ForwardingChangeListener
{
public:
    DynamicForwardingChangeListener (hrbControllableAPI::Parameter& key, DynamicDelegatingParameter& served);

    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

private:
    DynamicDelegatingParameter& served;
};

/** A delegating parameter whose target is the parameter of a fixed name in whichever controllable
    a provider yields at the moment; every read follows the provider. It is never saved in the
    state. When the provider yields nothing, or the controllable has no parameter of that name, it
    has no target and answers as a detached parameter.

    Reads may come from any thread, the audio thread included: the binding (controllable and
    target) is published atomically, a rebind only looks the target up and publishes it under a
    short spin lock, and nothing is allocated there. The listener registration with the target and
    the counted references that keep every target used alive are kept on the message thread (at
    its next read; the key listener reads at once), because they allocate. It is registered with
    the current target only while it has listeners. */
class DynamicDelegatingParameter final : public AbstractDelegatingParameter
{
public:
    using ControllableProvider = DynamicValueProvider<hrbControllableAPI::Controllable*>;

    /** The provider is neither owned nor counted and must outlive this parameter. */
    DynamicDelegatingParameter (const juce::String& name, const juce::String& targetName,
                                ControllableProvider& provider, hrbControllableAPI::Parameter* key = nullptr);
    ~DynamicDelegatingParameter() override;

    /** Asks the provider and re-binds when it yields another controllable. */
    hrbControllableAPI::Parameter* getTarget() const override;

    bool isExcludedFromState() const override { return true; }

    /** A target that changes cannot be automated: no handle is made, none dropped. */
    hrbControllableAPI::AutomationHandle* createAutomationHandle (juce::AudioProcessor&, int, const juce::String&,
                                                                  hrbControllableAPI::AutomationNormalizer* normalizer) override;

    void dropAutomationHandle() override {}

protected:
    void listenToTarget (bool listen) override;

private:
    hrbControllableAPI::Parameter* bind (hrbControllableAPI::Controllable* controllable) const;
    void updateRegistration() const;

    const juce::String targetName;
    ControllableProvider& provider;

    // The published binding. A rebind makes the version odd while it writes the pair, so a reader
    // that sees one even version before and after its reads has read a pair that belongs together.
    mutable juce::SpinLock bindLock;
    mutable std::atomic<unsigned> bindVersion { 0 };
    mutable std::atomic<hrbControllableAPI::Controllable*> currentControllable { nullptr };
    mutable std::atomic<hrbControllableAPI::Parameter*> currentTarget { nullptr };
    mutable std::atomic<bool> registrationStale { false };

    // Message thread only: the target the listener face is registered with (none while nobody
    // listens), and every target used.
    mutable hrbControllableAPI::Parameter* registeredTarget = nullptr;
    mutable juce::ReferenceCountedArray<hrbControllableAPI::Parameter> usedTargets;
    std::unique_ptr<DynamicForwardingChangeListener> keyListener;
};
} // namespace hrbControllableLib
