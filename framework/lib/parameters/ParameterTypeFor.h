#pragma once

#include "framework/lib/parameters/ParameterTypeImpl.h"
#include "framework/lib/values/FloatParameterValue.h"
#include "framework/lib/values/IntParameterValue.h"
#include "framework/lib/values/StringParameterValue.h"

namespace hrbControllableLib
{
/** A parameter type whose value objects are of the given value class. */
template <typename ValueClass>
class ParameterTypeFor : public ParameterTypeImpl
{
public:
    explicit ParameterTypeFor (bool isList) : ParameterTypeImpl (kindOf(), isList) {}

    hrbControllableAPI::ParameterValuePtr createValue (hrbControllableAPI::Parameter* owner, int role) override
    {
        return new ValueClass (owner, role);
    }

private:
    static ValueKind kindOf()
    {
        using T = typename ValueClass::ValueType;

        if constexpr (std::is_same_v<T, bool>)
            return ValueKind::boolean;
        else if constexpr (std::is_same_v<T, int>)
            return ValueKind::integer;
        else if constexpr (std::is_same_v<T, double>)
            return ValueKind::floating;
        else
            return ValueKind::text;
    }
};

/** The int parameter type, scalar or list. */
using ParameterTypeInt = ParameterTypeFor<IntParameterValue>;

/** The double parameter type, scalar or list. */
using ParameterTypeFloat = ParameterTypeFor<FloatParameterValue>;

/** The text parameter type, scalar or list. */
using ParameterTypeString = ParameterTypeFor<StringParameterValue>;
} // namespace hrbControllableLib
