#pragma once

#include "framework/lib/values/AbstractParameterValue.h"
#include "framework/lib/values/StoredValue.h"

namespace hrbControllableLib
{
/** Reads another value object's presented value as T. */
template <typename T>
T readPresentedAs (const hrbControllableAPI::ParameterValue& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.getAsBool();
    else if constexpr (std::is_same_v<T, int>)
        return value.getAsInt();
    else if constexpr (std::is_same_v<T, double>)
        return value.getAsDouble();
    else
        return value.getAsString();
}

/** Writes a value object through its setter of type T; returns the setter's status. */
template <typename T>
int writePresentedAs (hrbControllableAPI::ParameterValue& value, const T& newValue)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.setFromBool (newValue);
    else if constexpr (std::is_same_v<T, int>)
        return value.setFromInt (newValue);
    else if constexpr (std::is_same_v<T, double>)
        return value.setFromDouble (newValue);
    else
        return value.setFromString (newValue);
}

/** A value object storing a raw T (bool, int, double or juce::String). Reading passes the stored
    value through the owner's modifier; writing clamps by the owner's limits, passes the modifier
    backwards and stores. */
template <typename T>
class GenericParameterValue : public AbstractParameterValue
{
public:
    using ValueType = T;
    using AbstractParameterValue::AbstractParameterValue;

    /** The presented value. */
    virtual T get() const
    {
        const T raw = getRaw();

        if (auto* modifier = getModifier())
        {
            T presented {};
            modifier->apply (*this, raw, presented);
            return presented;
        }

        return raw;
    }

    /** Stores a presented value; a non-zero status means nothing changed. */
    virtual int set (T presented)
    {
        T stored {};

        if (const int status = applyInverse (presented, stored); status != 0)
            return status;

        setUnmodified (stored);
        return 0;
    }

    /** Turns a presented value into the value to store: clamped by the owner's defined limits
        (not for bools, not for the limits themselves, never a NaN), then through the modifier. */
    virtual int applyInverse (T presented, T& stored)
    {
        T value = presented;

        if constexpr (! std::is_same_v<T, bool>)
        {
            if (! isLimit())
            {
                auto* parameter = getParameter();

                if (auto* minimum = parameter->getMinimum(); minimum != nullptr && ! minimum->isUndefined())
                    if (const T low = readPresentedAs<T> (*minimum); value < low)
                        value = low;

                if (auto* maximum = parameter->getMaximum(); maximum != nullptr && ! maximum->isUndefined())
                    if (const T high = readPresentedAs<T> (*maximum); high < value)
                        value = high;
            }
        }

        if (auto* modifier = getModifier())
            return modifier->applyInverse (*this, value, stored);

        stored = value;
        return 0;
    }

    void setUnmodified (T stored) { setRaw (stored); }

    virtual T getRaw() const { return storage.load(); }

    /** The word the raw value lives in, for lock-free views of numbers and bools. */
    std::atomic<T>& storedWord() noexcept
    {
        static_assert (std::is_arithmetic_v<T>);
        return storage.word();
    }

    /** The value object a forwarding value reads and writes; null for every other value. Lets a
        view walk a forwarding chain with one type test per level. */
    virtual hrbControllableAPI::ParameterValue* getForwardedValue() const noexcept { return nullptr; }

    /** Whether the raw value comes from a provider rather than from the stored word. */
    virtual bool isComputed() const noexcept { return false; }

    /** Stores the raw value and clears the undefined mark. Only a different value updates the
        choice index and signals a change; a NaN always counts as different. */
    void setRaw (T stored)
    {
        clearUndefined();
        const T previous = storage.exchange (stored);

        if (previous == stored)
            return;

        updateChoiceIndex();
        signalChange();
    }

protected:
    StoredValue<T> storage;
};
} // namespace hrbControllableLib
