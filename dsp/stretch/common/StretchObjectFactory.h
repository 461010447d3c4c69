#pragma once

#include "dsp/kernels/DspStatus.h"

#include <new>
#include <utility>

/** The last step of the factories of the pitch-mark, filter, PSOLA, envelope and splitter objects,
    once their arguments are checked: selects the vector level, then constructs the object (which
    allocates everything it needs). DspStatus::ok, or DspStatus::outOfMemory with *out null when an
    allocation fails. */
template <typename Object, typename Interface, typename... Args>
int constructStretchObject (Interface** out, Args&&... arguments)
{
    try
    {
        *out = new Object (std::forward<Args> (arguments)...);
    }
    catch (const std::bad_alloc&)
    {
        *out = nullptr;
        return DspStatus::outOfMemory;
    }
    return DspStatus::ok;
}

/** constructStretchObject for an object whose init() allocates the rest: constructs it, then
    returns the status of init (DspStatus::outOfMemory when init runs out of memory), deleting the
    object unless it is DspStatus::ok. *out is null unless DspStatus::ok. */
template <typename Object, typename... Args>
int constructInitialisedStretchObject (Object** out, Args&&... arguments)
{
    Object* made = nullptr;
    if (const int status = constructStretchObject<Object> (&made, std::forward<Args> (arguments)...); status != DspStatus::ok)
        return status;
    int status = DspStatus::outOfMemory;
    try
    {
        status = made->init();
    }
    catch (const std::bad_alloc&)
    {
    }
    if (status != DspStatus::ok)
    {
        delete made;
        return status;
    }
    *out = made;
    return DspStatus::ok;
}
