/*
 * Subscribes to the source for its whole lifetime and passes each change on to the target's
 * listeners.
 */
#include "framework/lib/forwarding/ForwardingChangeListener.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ForwardingChangeListener::ForwardingChangeListener (Parameter& sourceParameter, Parameter& targetParameter, bool refresh)
    : source (&sourceParameter), target (targetParameter), refreshChoices (refresh)
{
    source->addListener (this, false);
}

ForwardingChangeListener::~ForwardingChangeListener()
{
    // The source is held by a counted reference and is still valid here; the target is a plain
    // reference and must outlive this object.
    source->removeListener (this, false);
}

void ForwardingChangeListener::parameterChanged (ParameterPtr)
{
    // The indices are refreshed before the notification so that listeners do not read an index
    // that belongs to the old choices.
    if (refreshChoices)
    {
        if (auto* value = target.getValue())
            value->updateChoiceIndex();

        if (auto* list = target.getValueList())
            for (auto* entry : list->getArray())
                entry->updateChoiceIndex();
    }

    target.notifyListeners (false);
}
} // namespace hrbControllableLib
