/*
 * Builds a view whose entries belong to another parameter's list and passes whole-list changes on
 * to the owner.
 */
#include "framework/lib/forwarding/ForwardingValueList.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ForwardingValueList::ForwardingValueList (Parameter& ownerParameter, int listRole, ParameterValueList& forwardedList)
    : owner (ownerParameter),
      role (listRole),
      forwarded (&forwardedList),
      relay (std::make_unique<ForwardingChangeListener> (*forwardedList.getParameter(), ownerParameter, true))
{
}

int ForwardingValueList::replaceInParameter (ParameterValueList* newList)
{
    return owner.replaceValueList (this, newList);
}

int ForwardingValueList::assignFrom (const ParameterValueList& other)
{
    // While this view is itself the owner's list, the call would come straight back here without
    // end, so nothing is assigned and the result is still 0.
    if (auto* list = owner.getValueList(); list != nullptr && list != this)
        list->assignFrom (other);

    return 0;
}
} // namespace hrbControllableLib
