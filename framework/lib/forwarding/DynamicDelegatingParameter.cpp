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
    served.getTarget();
    ForwardingChangeListener::parameterChanged (changed);
}

DynamicDelegatingParameter::DynamicDelegatingParameter (const juce::String& name, const juce::String& target,
                                                        ControllableProvider& controllableProvider, Parameter* key)
    : AbstractDelegatingParameter (name), targetName (target), provider (controllableProvider)
{
    if (key != nullptr)
        keyListener = std::make_unique<DynamicForwardingChangeListener> (*key, *this);

    getTarget();
}

DynamicDelegatingParameter::~DynamicDelegatingParameter()
{
    keyListener.reset();

    if (auto* target = currentTarget.load())
        target->removeListener (const_cast<DynamicDelegatingParameter*> (this), false);
}

AutomationHandle* DynamicDelegatingParameter::createAutomationHandle (juce::AudioProcessor&, int, const juce::String&,
                                                                      AutomationNormalizer* normalizer)
{
    delete normalizer;
    return nullptr;
}

Parameter* DynamicDelegatingParameter::getTarget() const
{
    Controllable* controllable = nullptr;
    provider.getValue (nullptr, controllable);

    if (controllable == nullptr || controllable != currentControllable)
        bind (controllable);

    return currentTarget.load();
}

void DynamicDelegatingParameter::bind (Controllable* controllable) const
{
    auto* self = const_cast<DynamicDelegatingParameter*> (this);

    if (auto* previous = currentTarget.exchange (nullptr))
        previous->removeListener (self, false);

    currentControllable = controllable;

    if (controllable == nullptr)
        return;

    if (auto* target = controllable->getParameter (targetName))
    {
        usedTargets.addIfNotAlreadyThere (target);
        target->addListener (self, false);
        currentTarget.store (target);
    }
}
} // namespace hrbControllableLib
