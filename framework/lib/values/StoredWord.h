#pragma once

#include "framework/lib/values/BoolParameterValue.h"
#include "framework/lib/values/FloatParameterValue.h"
#include "framework/lib/values/IntParameterValue.h"

#include <type_traits>
#include <typeinfo>

namespace hrbControllableLib
{
/** The value object as a stored value of T (forwarding and dynamic ones included), or null when
    it holds another type. The plain stored class of T is recognised by its type's address first:
    a dynamic_cast compares the classes' names on its way up their bases. */
template <typename T>
GenericParameterValue<T>* asStoredValueOf (hrbControllableAPI::ParameterValue& value)
{
    using Plain = std::conditional_t<std::is_same_v<T, double>, FloatParameterValue, std::conditional_t<std::is_same_v<T, int>, IntParameterValue, BoolParameterValue>>;
    static_assert (std::is_same_v<typename Plain::ValueType, T>);

    if (typeid (value) == typeid (Plain))
        return static_cast<Plain*> (&value);

    return dynamic_cast<GenericParameterValue<T>*> (&value);
}

/** The word a value object stores its own value in, when it is a plain stored value of T (not a
    forwarding or dynamic one, not another type); otherwise null. */
template <typename T>
std::atomic<T>* storedWordOf (hrbControllableAPI::ParameterValue& value)
{
    // Forwarding and dynamic values are stored values of T that say what they are.
    auto* stored = asStoredValueOf<T> (value);

    if (stored == nullptr || stored->getForwardedValue() != nullptr || stored->isComputed())
        return nullptr;

    return &stored->storedWord();
}
} // namespace hrbControllableLib
