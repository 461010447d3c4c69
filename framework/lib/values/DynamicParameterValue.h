#pragma once

#include "framework/lib/values/BoolParameterValue.h"
#include "framework/lib/values/DynamicValueProvider.h"
#include "framework/lib/values/FloatParameterValue.h"

namespace hrbControllableLib
{
/** The provider half of a dynamic value. */
template <typename T>
class AbstractDynamicParameterValue
{
public:
    virtual ~AbstractDynamicParameterValue()
    {
        if (ownsProvider)
            delete provider;
    }

    DynamicValueProvider<T>* getProvider() const noexcept { return provider; }

protected:
    AbstractDynamicParameterValue (DynamicValueProvider<T>* valueProvider, bool owned) noexcept
        : provider (valueProvider), ownsProvider (owned)
    {
    }

    DynamicValueProvider<T>* const provider;
    const bool ownsProvider;
};

/** A value object whose value a provider computes on demand; undefined without a provider.
    Writes go to the provider, and a refusal reaches the writer as its status. A write notifies
    nobody by itself: the provider makes its change visible. */
template <typename StoredClass>
class DynamicParameterValue final : public StoredClass,
                                    public AbstractDynamicParameterValue<typename StoredClass::ValueType>
{
public:
    using T = typename StoredClass::ValueType;

    DynamicParameterValue (hrbControllableAPI::Parameter* ownerParameter, DynamicValueProvider<T>* valueProvider, bool ownsValueProvider)
        : StoredClass (ownerParameter, 0), AbstractDynamicParameterValue<T> (valueProvider, ownsValueProvider)
    {
    }

    bool isUndefined() const override { return this->provider == nullptr; }
    bool isComputed() const noexcept override { return true; }

    T getRaw() const override
    {
        T value {};

        if (this->provider != nullptr)
            this->provider->getValue (const_cast<DynamicParameterValue*> (this), value);

        return value;
    }

    int set (T presented) override
    {
        T stored {};

        if (const int status = this->applyInverse (presented, stored); status != 0)
            return status;

        return this->provider != nullptr ? this->provider->setValue (this, stored) : 1;
    }
};

using DynamicFloatParameterValue = DynamicParameterValue<FloatParameterValue>;
using DynamicBoolParameterValue = DynamicParameterValue<BoolParameterValue>;
} // namespace hrbControllableLib
