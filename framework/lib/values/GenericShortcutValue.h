#pragma once

#include "framework/lib/values/StoredWord.h"

#include <cmath>

namespace hrbControllableLib
{
/** A direct view of a parameter's stored value for the audio thread. Bound once (on the message
    thread) through any forwarding values down to the stored value, it then reads and writes that
    value's word without locks or allocation, passing through the modifiers of every level. A
    write notifies the stored value's parameter when the value changed; it applies no limits and
    leaves the undefined mark and the change strategy alone. A chain that ends in a dynamic value,
    or a value of another type, leaves the view unbound: it reads 0 (false) and ignores writes.
    Binding must not run while another thread reads or writes the same view. */
template <typename T>
class GenericShortcutValue
{
    static_assert (std::is_same_v<T, int> || std::is_same_v<T, double> || std::is_same_v<T, bool>);

public:
    GenericShortcutValue() = default;

    explicit GenericShortcutValue (hrbControllableAPI::ParameterValue& value)
    {
        bindTo (value);
        refreshCache();
    }

    /** Follows the chain from the value and appends its levels; see rebind. */
    void bindTo (hrbControllableAPI::ParameterValue& value)
    {
        auto* level = &value;

        for (;;)
        {
            auto* typed = asStoredValueOf<T> (*level);

            if (typed == nullptr || typed->isComputed())
                break;

            auto* forwarded = typed->getForwardedValue();

            if (forwarded == nullptr)
            {
                direct = &typed->storedWord();
                stored = levelOf (*level);
                return;
            }

            outer.add (levelOf (*level));
            level = forwarded;
        }

        unbind();
    }

    /** Reads the facts of the chain that get and set use. */
    void refreshCache()
    {
        parameter = stored.value != nullptr ? stored.value->getParameter() : nullptr;
        auto* choices = parameter != nullptr ? parameter->getChoices() : nullptr;
        hasChoices = choices != nullptr && choices->size() > 0;
        hasModifier = stored.modifier != nullptr;

        for (const auto& level : outer)
            hasModifier = hasModifier || level.modifier != nullptr;
    }

    void rebind (hrbControllableAPI::ParameterValue& value)
    {
        unbind();
        bindTo (value);
        refreshCache();
    }

    bool isBound() const noexcept { return direct != nullptr; }

    /** The presented value, as the outermost value object reads it: each level presents what the
        level below it presents, so the modifiers apply from the stored value outwards. Lock-free,
        allocation-free. */
    T get() const
    {
        if (direct == nullptr)
            return T();

        T value = direct->load (std::memory_order_relaxed);

        if (hasModifier)
        {
            if (auto* modifier = stored.modifier.get())
                modifier->apply (*stored.value, T (value), value);

            for (int i = outer.size(); --i >= 0;)
                if (auto* modifier = outer.getReference (i).modifier.get())
                    modifier->apply (*outer.getReference (i).value, T (value), value);
        }

        return value;
    }

    /** Stores a presented value, undoing the modifiers from the outermost level inwards, and
        notifies when it changed. The store itself takes no lock and allocates nothing; the
        notification does what any change of the parameter does: it calls the synchronous listeners
        on this thread (their list's lock is held between calls) and, off the message thread, takes
        the type queue's short writer lock when the parameter has asynchronous listeners. */
    void set (T value)
    {
        if (direct == nullptr)
            return;

        if (hasModifier)
        {
            for (const auto& level : outer)
                if (auto* modifier = level.modifier.get())
                    modifier->applyInverse (*level.value, T (value), value);

            if (auto* modifier = stored.modifier.get())
                modifier->applyInverse (*stored.value, T (value), value);
        }

        const T previous = direct->exchange (value, std::memory_order_relaxed);

        if (hasChoices)
            stored.value->updateChoiceIndex();

        bool changed = ! (previous == value);

        if constexpr (std::is_same_v<T, double>)
            changed = changed || std::isnan (previous) || std::isnan (value);

        if (changed)
            parameter->notifyListeners (false);
    }

private:
    /** One value object of the chain, with its parameter's modifier (or null) and its converter,
        all held as long as the view is bound to them. */
    struct Level
    {
        hrbControllableAPI::ParameterValuePtr value;
        hrbControllableAPI::ValueModifierPtr modifier;
        hrbControllableAPI::ValueConverterPtr converter;
    };

    static Level levelOf (hrbControllableAPI::ParameterValue& value)
    {
        return { &value, value.getParameter()->getValueModifier(), value.getConverter() };
    }

    void unbind()
    {
        direct = nullptr;
        stored = {};
        outer.clear();
    }

    std::atomic<T>* direct = nullptr;
    bool hasChoices = false;
    bool hasModifier = false;
    hrbControllableAPI::Parameter* parameter = nullptr;

    // The stored value, and the forwarding values above it, outermost first: most views read a
    // plain stored value, which takes no list.
    Level stored;
    juce::Array<Level> outer;
};

using IntShortcutValue = GenericShortcutValue<int>;
using FloatShortcutValue = GenericShortcutValue<double>;
using BoolShortcutValue = GenericShortcutValue<bool>;
} // namespace hrbControllableLib
