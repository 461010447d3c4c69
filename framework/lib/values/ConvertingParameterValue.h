#pragma once

#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/values/GenericParameterValue.h"

#include <cmath>
#include <optional>

namespace hrbControllableLib
{
/** A value object that reads and writes the three other types through the owner's converter and
    its own type directly. */
template <typename T>
class ConvertingParameterValue : public GenericParameterValue<T>
{
public:
    using GenericParameterValue<T>::GenericParameterValue;

    /** An undefined bool, int or double shows the converter's undefined text; a text value always
        shows its text. */
    juce::String getAsString() const override
    {
        if constexpr (! std::is_same_v<T, juce::String>)
            if (this->isUndefined())
                return this->getConverter()->getUndefinedText();

        return read<juce::String>();
    }

    double getAsDouble() const override { return read<double>(); }
    int getAsInt() const override { return read<int>(); }
    bool getAsBool() const override { return read<bool>(); }

    int setFromString (const juce::String& text) override { return write (text); }
    int setFromDouble (double value) override { return write (value); }
    int setFromInt (int value) override { return write (value); }
    int setFromBool (bool value) override { return write (value); }

    void updateChoiceIndex() override
    {
        this->setChoiceIndex (-1);
        auto* choices = this->getParameter()->getChoices();

        if (choices == nullptr)
            return;

        const auto& entries = choices->getArray();
        // This value is read once, at the first defined choice, not once per choice.
        std::optional<T> own;

        for (int i = 0; i < entries.size(); ++i)
        {
            const auto* choice = entries.getObjectPointerUnchecked (i);

            if (choice->isUndefined())
                continue;

            if (! own.has_value())
                own = readOwn();

            if (matches (*choice, *own))
            {
                this->setChoiceIndex (i);
                return;
            }
        }
    }

    hrbControllableAPI::ParameterValue* snapToChoice() override { return nullptr; }

private:
    template <typename Target>
    Target read() const
    {
        if constexpr (std::is_same_v<Target, T>)
        {
            return this->get();
        }
        else
        {
            Target converted {};
            this->getConverter()->convert (this->get(), converted);
            return converted;
        }
    }

    // Every setter reports the status of the store itself, so a refused write is never taken
    // for a stored one.
    template <typename Source>
    int write (const Source& value)
    {
        if constexpr (std::is_same_v<Source, T>)
        {
            return this->set (value);
        }
        else
        {
            T converted {};

            if (const int status = this->getConverter()->convert (value, converted); status != 0)
                return status;

            return this->set (converted);
        }
    }

    /** This value, as the choices are compared with it. */
    T readOwn() const
    {
        if constexpr (std::is_same_v<T, double>)
            return getAsDouble();
        else
            return this->get();
    }

    static bool matches (const hrbControllableAPI::ParameterValue& choice, const T& own)
    {
        if constexpr (std::is_same_v<T, double>)
            return std::abs (choice.getAsDouble() - own) < limits::doubleChoiceTolerance;
        else
            return readPresentedAs<T> (choice) == own;
    }
};
} // namespace hrbControllableLib
