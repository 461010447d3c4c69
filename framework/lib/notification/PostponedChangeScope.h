#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"
#include "framework/lib/notification/PostponingChangeListenerStrategy.h"

#include <vector>

/** Holds back the notifications of a batch of parameters. Each parameter taken in notifies its
    listeners at most once, when the scope is flushed or destroyed, however many of its values
    changed meanwhile. Take each parameter into one open scope, once. */
class PostponedChangeScope
{
public:
    /** The postponing strategies of an earlier scope, kept for the next one: a scope that takes
        in the same parameters in the same order again (a state restore takes in all of a
        processor's, thousands, each time) then makes none. Serves one open scope at a time; a
        scope opened while another uses it makes its own. Holds the parameters it has served. */
    class Reuse
    {
    public:
        Reuse() = default;

    private:
        friend class PostponedChangeScope;
        std::vector<juce::ReferenceCountedObjectPtr<PostponingChangeListenerStrategy>> strategies;
        bool inUse = false;

        JUCE_DECLARE_NON_COPYABLE (Reuse)
    };

    PostponedChangeScope() = default;
    explicit PostponedChangeScope (Reuse& strategiesToReuse);
    ~PostponedChangeScope() { flush(); }

    void add (hrbControllableAPI::Parameter& parameter);
    void addAll (hrbControllableAPI::Controllable& controllable);

    /** Gives every parameter back its previous strategy, then notifies the changed ones, in the
        reverse order of their addition. */
    void flush();

private:
    Reuse* reuse = nullptr;

    // Vectors, which never shrink while they empty: an array that reallocates as it shrinks costs
    // more than the rest for a scope of thousands.
    std::vector<hrbControllableAPI::ParameterPtr> parameters;
    std::vector<hrbControllableAPI::ChangeListenerStrategyPtr> savedStrategies;

    JUCE_DECLARE_NON_COPYABLE (PostponedChangeScope)
};
