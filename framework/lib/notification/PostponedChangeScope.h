#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"

/** Holds back the notifications of a batch of parameters. Each parameter taken in notifies its
    listeners at most once, when the scope is flushed or destroyed, however many of its values
    changed meanwhile. Take each parameter into one open scope, once. */
class PostponedChangeScope
{
public:
    PostponedChangeScope() = default;
    ~PostponedChangeScope() { flush(); }

    void add (hrbControllableAPI::Parameter& parameter);
    void addAll (hrbControllableAPI::Controllable& controllable);

    /** Gives every parameter back its previous strategy, then notifies the changed ones, in the
        reverse order of their addition. */
    void flush();

private:
    juce::ReferenceCountedArray<hrbControllableAPI::Parameter> parameters;
    juce::ReferenceCountedArray<hrbControllableAPI::ChangeListenerStrategy> savedStrategies;

    JUCE_DECLARE_NON_COPYABLE (PostponedChangeScope)
};
