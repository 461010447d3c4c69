#pragma once

#include "framework/handle/ValueWrappers.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/lib/values/StoredWord.h"

namespace hrbControllableHandle
{
/** Reads and writes a parameter's current value as T. */
template <typename T>
class AbstractParameterHandle
{
public:
    explicit AbstractParameterHandle (hrbControllableAPI::Parameter& handled) : parameter (&handled) {}
    virtual ~AbstractParameterHandle() = default;

    T get() const { return hrbControllableLib::readPresentedAs<T> (*parameter->getValue()); }
    void set (T value) { hrbControllableLib::writePresentedAs<T> (*parameter->getValue(), value); }
    AbstractListValueWrapper<T> listEntry (int index) const { return { *parameter->getValueList(), index }; }

    hrbControllableAPI::Parameter& getParameter() const noexcept { return *parameter; }

private:
    const hrbControllableAPI::ParameterPtr parameter;
};

using FloatParameterHandle = AbstractParameterHandle<double>;
using IntParameterHandle = AbstractParameterHandle<int>;
using StringParameterHandle = AbstractParameterHandle<juce::String>;
using BoolParameterHandle = AbstractParameterHandle<bool>;

/** The same parameter, held for its setters. */
class AbstractParamDefHandle
{
public:
    explicit AbstractParamDefHandle (hrbControllableAPI::ParameterDef& handled) : definition (&handled) {}
    virtual ~AbstractParamDefHandle() = default;

    hrbControllableAPI::ParameterDef& getParameterDef() const noexcept { return *definition; }

private:
    const hrbControllableAPI::ParameterDefPtr definition;
};

/** The handle through which an owner declares and uses one of its parameters: wrappers of its
    default (which also sets the current value), value, maximum and minimum, and for numbers a
    direct view of the stored value, read without any call. The direct view exists when the
    parameter is not a list and its value object stores its own value (not a forwarding or
    dynamic one); it keeps pointing into the value object that was current when the handle was
    made, which the value wrapper keeps alive. */
template <typename T>
class ParamDefHandle : public AbstractParameterHandle<T>, public AbstractParamDefHandle
{
public:
    explicit ParamDefHandle (hrbControllableAPI::ParameterDef& handled)
        : AbstractParameterHandle<T> (handled),
          AbstractParamDefHandle (handled),
          defaultValue (*handled.getDefaultValue(), true),
          value (*handled.getValue(), false),
          maximum (*handled.getMaximum(), false),
          minimum (*handled.getMinimum(), false),
          direct (findDirect (handled))
    {
    }

    AbstractValueWrapper<T> defaultValue, value, maximum, minimum;

    /** The stored value's word for lock-free reads, or null. */
    std::atomic<T>* getDirect() const noexcept
    {
        static_assert (std::is_arithmetic_v<T>, "texts have no direct view");
        return direct;
    }

protected:
    static hrbControllableAPI::ParameterDefPtr createNamed (const juce::String& name)
    {
        static_assert (std::is_same_v<T, double> || std::is_same_v<T, int>, "only number handles create their parameter");

        if constexpr (std::is_same_v<T, double>)
            return hrbControllableLib::ParameterTypes::floatType().createParameter (name);
        else
            return hrbControllableLib::ParameterTypes::intType().createParameter (name);
    }

private:
    using Direct = std::conditional_t<std::is_arithmetic_v<T>, std::atomic<T>*, void*>;

    static Direct findDirect (hrbControllableAPI::ParameterDef& handled)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            if (auto* type = handled.getType(); type == nullptr || type->isList())
                return nullptr;

            return hrbControllableLib::storedWordOf<T> (*handled.getValue());
        }
        else
        {
            return nullptr;
        }
    }

    Direct direct;
};

/** A param-def handle with a wrapper of the choices. */
template <typename T>
class ChoosableParamDefHandle : public ParamDefHandle<T>
{
public:
    explicit ChoosableParamDefHandle (hrbControllableAPI::ParameterDef& handled)
        : ParamDefHandle<T> (handled), choices (*handled.getChoices())
    {
    }

    /** Creates the parameter with the shared double or int type. */
    explicit ChoosableParamDefHandle (const juce::String& name)
        : ChoosableParamDefHandle (*ParamDefHandle<T>::createNamed (name))
    {
    }

    AbstractChoicesWrapper<T> choices;
};

using FloatParamDefHandle = ChoosableParamDefHandle<double>;
using IntParamDefHandle = ChoosableParamDefHandle<int>;
using StringParamDefHandle = ChoosableParamDefHandle<juce::String>;
using BoolParamDefHandle = ParamDefHandle<bool>;
} // namespace hrbControllableHandle
