#pragma once

namespace hrbControllableAPI
{
class ParameterValue;
}

namespace hrbControllableLib
{
/** Computes a value on demand for a dynamic value object or a dynamic delegating parameter. The
    requester is the dynamic value object asking, or null when a dynamic delegating parameter
    asks. Status results are 0 on success. */
template <typename T>
class DynamicValueProvider
{
public:
    virtual ~DynamicValueProvider() = default;

    virtual int getValue (hrbControllableAPI::ParameterValue* requester, T& value) = 0;

    /** Refuses with −1 and changes nothing unless a provider accepts writes. */
    virtual int setValue (hrbControllableAPI::ParameterValue* requester, T value)
    {
        (void) requester;
        (void) value;
        return -1;
    }
};
} // namespace hrbControllableLib
