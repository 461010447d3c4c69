#pragma once

#include "framework/lib/forwarding/ForwardingParameterValue.h"
#include "framework/lib/values/DynamicParameterValue.h"

namespace hrbControllableLib
{
/** The word a value object stores its own value in, when it is a plain stored value of T (not a
    forwarding or dynamic one, not another type); otherwise null. */
template <typename T>
std::atomic<T>* storedWordOf (hrbControllableAPI::ParameterValue& value)
{
    if (dynamic_cast<AbstractForwardingParameterValue<T>*> (&value) != nullptr)
        return nullptr;

    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>)
        if (dynamic_cast<AbstractDynamicParameterValue<T>*> (&value) != nullptr)
            return nullptr;

    if (auto* stored = dynamic_cast<GenericParameterValue<T>*> (&value))
        return &stored->storedWord();

    return nullptr;
}
} // namespace hrbControllableLib
