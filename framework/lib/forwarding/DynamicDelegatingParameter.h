#pragma once

#include "framework/api/Controllable.h"
#include "framework/lib/forwarding/AbstractDelegatingParameter.h"
#include "framework/lib/values/DynamicValueProvider.h"
#include "framework/lib/forwarding/ForwardingChangeListener.h"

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
    has no target and answers as a detached parameter. Targets it has used are kept alive with it,
    so a reader on another thread never holds a released one. */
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

private:
    void bind (hrbControllableAPI::Controllable* controllable) const;

    const juce::String targetName;
    ControllableProvider& provider;
    mutable hrbControllableAPI::Controllable* currentControllable = nullptr;
    mutable std::atomic<hrbControllableAPI::Parameter*> currentTarget { nullptr };
    mutable juce::ReferenceCountedArray<hrbControllableAPI::Parameter> usedTargets;
    std::unique_ptr<DynamicForwardingChangeListener> keyListener;
};
} // namespace hrbControllableLib
