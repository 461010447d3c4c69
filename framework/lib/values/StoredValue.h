#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <type_traits>

namespace hrbControllableLib
{
/** The raw value of a value object. Bool, int and double values are read on the audio thread
    while other threads write them, so they are atomic (relaxed: each is one independent word). */
template <typename T>
class StoredValue
{
    static_assert (std::is_arithmetic_v<T>);

public:
    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    T exchange (T newValue) noexcept { return value.exchange (newValue, std::memory_order_relaxed); }

    /** The word itself, for lock-free views that read and write it directly. */
    std::atomic<T>& word() noexcept { return value; }

private:
    std::atomic<T> value { T() };
};

/** Texts are written and read on one thread at a time, but a copy must never see a half-written
    string: a short lock covers each copy and swap. */
template <>
class StoredValue<juce::String>
{
public:
    juce::String load() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return value;
    }

    juce::String exchange (juce::String newValue)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (value, newValue);
        }
        return newValue;
    }

private:
    mutable juce::SpinLock lock;
    juce::String value;
};
} // namespace hrbControllableLib
