#pragma once

#include "framework/lib/forwarding/ForwardingParameterValue.h"

namespace hrbControllableHandle
{
/** Any typed wrapper of one value object. */
class ValueWrapper
{
public:
    virtual ~ValueWrapper() = default;
    virtual hrbControllableAPI::ParameterValue* getValueObject() const = 0;
};

/** Reads and writes one value object as T. With "also set current", every write also writes the
    parameter's current value: a default wrapper sets default and value together. */
template <typename T>
class AbstractValueWrapper : public ValueWrapper
{
public:
    AbstractValueWrapper (hrbControllableAPI::ParameterValue& wrapped, bool alsoSetCurrentValue)
        : value (&wrapped), alsoSetCurrent (alsoSetCurrentValue)
    {
    }

    hrbControllableAPI::ParameterValue* getValueObject() const override { return value.get(); }

    T get() const { return hrbControllableLib::readPresentedAs<T> (*value); }

    void set (T newValue)
    {
        hrbControllableLib::writePresentedAs<T> (*value, newValue);

        if (alsoSetCurrent)
            if (auto* current = value->getParameter()->getValue(); current != value.get())
                hrbControllableLib::writePresentedAs<T> (*current, newValue);
    }

    /** Puts the new object in the wrapped one's place inside the parameter, then wraps it. */
    void replaceValueObject (hrbControllableAPI::ParameterValue& replacement)
    {
        value->replaceWith (&replacement);
        value = &replacement;
    }

    /** Makes the wrapped value forward to the other wrapper's value object, so both read and
        write one stored value. */
    void forwardTo (const AbstractValueWrapper& other)
    {
        static_assert (std::is_same_v<T, double> || std::is_same_v<T, int>, "only numbers forward");
        using Forwarding = std::conditional_t<std::is_same_v<T, double>,
                                              hrbControllableLib::ForwardingFloatParameterValue,
                                              hrbControllableLib::ForwardingIntParameterValue>;
        hrbControllableAPI::ParameterValuePtr forwarding (new Forwarding (value->getParameter(), *other.getValueObject()));
        replaceValueObject (*forwarding);
    }

private:
    hrbControllableAPI::ParameterValuePtr value;
    bool alsoSetCurrent;
};

using FloatValueWrapper = AbstractValueWrapper<double>;
using IntValueWrapper = AbstractValueWrapper<int>;
using StringValueWrapper = AbstractValueWrapper<juce::String>;
using BoolValueWrapper = AbstractValueWrapper<bool>;

/** Reads and writes one entry of a value list as T. */
template <typename T>
class AbstractListValueWrapper
{
public:
    AbstractListValueWrapper (hrbControllableAPI::ParameterValueList& wrappedList, int entryIndex)
        : list (&wrappedList), index (entryIndex)
    {
    }

    T get() const
    {
        auto entry = list->get (index);
        return entry != nullptr ? hrbControllableLib::readPresentedAs<T> (*entry) : T();
    }

    void set (T newValue)
    {
        if (auto entry = list->get (index))
            hrbControllableLib::writePresentedAs<T> (*entry, newValue);
    }

    int getIndex() const noexcept { return index; }

private:
    hrbControllableAPI::ParameterValueListPtr list;
    int index;
};

using FloatListValueWrapper = AbstractListValueWrapper<double>;
using IntListValueWrapper = AbstractListValueWrapper<int>;
using StringListValueWrapper = AbstractListValueWrapper<juce::String>;
using BoolListValueWrapper = AbstractListValueWrapper<bool>;

/** The choices of a parameter as T: entries by index and appending. */
template <typename T>
class AbstractChoicesWrapper
{
public:
    explicit AbstractChoicesWrapper (hrbControllableAPI::ParameterValueList& choices) : list (&choices) {}

    AbstractListValueWrapper<T> entry (int index) const { return { *list, index }; }

    /** Grows the list with empty entries until the index exists. */
    AbstractListValueWrapper<T> entryAt (int index)
    {
        while (index >= list->size())
            list->addNew();

        return entry (index);
    }

    /** The wrapper entryAt answers, growing the list likewise. */
    AbstractListValueWrapper<T> entryWrapper (int index) { return entryAt (index); }

    void add (T choice) { hrbControllableLib::writePresentedAs<T> (*list->addNew(), choice); }

    int size() const { return list->size(); }

private:
    hrbControllableAPI::ParameterValueListPtr list;
};

using FloatChoicesWrapper = AbstractChoicesWrapper<double>;
using IntChoicesWrapper = AbstractChoicesWrapper<int>;
using StringChoicesWrapper = AbstractChoicesWrapper<juce::String>;
} // namespace hrbControllableHandle
