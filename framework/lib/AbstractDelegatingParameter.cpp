/*
 * Answers for a parameter through a target parameter, falling back to the shared detached
 * parameter while there is no target. Choices set as an override come before the target's, and the
 * target's change notices are passed on to this parameter's own listeners.
 */
#include "framework/lib/AbstractDelegatingParameter.h"

#include "framework/lib/DetachedParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractDelegatingParameter::AbstractDelegatingParameter (const juce::String& name) : AbstractParameter (name)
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

// Null removes the override, so getChoices answers from the target again.
void AbstractDelegatingParameter::setChoicesOverride (ParameterValueList* choices)
{
    choicesOverride = choices;
}

void AbstractDelegatingParameter::parameterChanged (ParameterPtr changed)
{
    // A late notice from a former target is dropped. The null check matters when there is no
    // target, as two nulls would compare equal.
    if (changed != nullptr && changed.get() == getTarget())
        notifyListeners (false);
}
} // namespace hrbControllableLib
