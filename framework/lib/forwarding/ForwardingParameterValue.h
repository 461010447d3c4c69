#pragma once

#include "framework/lib/values/BoolParameterValue.h"
#include "framework/lib/values/FloatParameterValue.h"
#include "framework/lib/values/IntParameterValue.h"
#include "framework/lib/values/StringParameterValue.h"

#include <cmath>

namespace hrbControllableLib
{
/** The forwarding half of a forwarding value: the forwarded value object, the rules for bringing
    the local copy up to date and the change handler. */
template <typename T>
class AbstractForwardingParameterValue : public hrbControllableAPI::ParameterChangeListener
{
public:
    hrbControllableAPI::ParameterValue& getForwarded() const noexcept { return *forwarded; }

    /** Copies the forwarded value into the local copy; true when the local copy changed. */
    bool sync()
    {
        if (forwarded->isUndefined())
        {
            setLocalUndefined();
            return false;
        }

        const T current = readPresentedAs<T> (*forwarded);
        const T local = getLocalRaw();
        bool differs = ! (current == local);

        // Two NaNs are the same copy: counting them as a change would rewrite the copy on every
        // read, and the rewrite reads the value again (the choice index), without end.
        if constexpr (std::is_same_v<T, double>)
            differs = differs && ! (std::isnan (current) && std::isnan (local));

        if (differs)
            setLocalRaw (current);

        return differs;
    }

    /** A change of the forwarded parameter reaches the owner's listeners. */
    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override
    {
        if (changed == nullptr || changed.get() != forwardedParameter.get())
            return;

        if (sync() || ownerModifierSkipsLimits())
            getOwner()->notifyListeners (false);
    }

protected:
    explicit AbstractForwardingParameterValue (hrbControllableAPI::ParameterValue& forwardedValue)
        : forwardedParameter (forwardedValue.getParameter()), forwarded (&forwardedValue)
    {
    }

    virtual T getLocalRaw() const = 0;
    virtual void setLocalRaw (T value) = 0;
    virtual void setLocalUndefined() = 0;
    virtual hrbControllableAPI::Parameter* getOwner() const = 0;

    int writeForwarded (T value) { return writePresentedAs<T> (*forwarded, value); }

    bool ownerModifierSkipsLimits() const
    {
        auto* modifier = getOwner()->getValueModifier();
        return modifier != nullptr && ! modifier->appliesToLimits();
    }

    void attach() { forwardedParameter->addListener (this, false); }
    void detach() { forwardedParameter->removeListener (this, false); }

private:
    /** The parameter is held too: the value refers to it by plain pointer, and this listens to it. */
    const hrbControllableAPI::ParameterPtr forwardedParameter;
    const hrbControllableAPI::ParameterValuePtr forwarded;
};

/** A value object of its owner that reads and writes another parameter's value object. Its own
    stored value is a local copy, brought up to date by every read, every write and every change
    of the forwarded parameter; whichever sees a change first notifies the owner. It takes the
    role of the value it forwards to. */
template <typename StoredClass>
class ForwardingParameterValue final : public StoredClass,
                                       public AbstractForwardingParameterValue<typename StoredClass::ValueType>
{
public:
    using T = typename StoredClass::ValueType;
    using Forwarding = AbstractForwardingParameterValue<T>;

    ForwardingParameterValue (hrbControllableAPI::Parameter* ownerParameter, hrbControllableAPI::ParameterValue& forwardedValue)
        : StoredClass (ownerParameter, forwardedValue.getRole()), Forwarding (forwardedValue)
    {
        this->attach();
    }

    // Unregistered before anything else goes, so no delivery reaches a half-destroyed value.
    ~ForwardingParameterValue() override { this->detach(); }

    bool isUndefined() const override { return this->getForwarded().isUndefined(); }
    hrbControllableAPI::ParameterValue* getForwardedValue() const noexcept override { return &this->getForwarded(); }

    T get() const override
    {
        const_cast<ForwardingParameterValue*> (this)->sync();
        return StoredClass::get();
    }

    int set (T presented) override
    {
        T stored {};

        if (const int status = this->applyInverse (presented, stored); status != 0)
            return status;

        const int status = this->writeForwarded (stored);
        this->sync();
        return status;
    }

private:
    T getLocalRaw() const override { return this->getRaw(); }
    void setLocalRaw (T value) override { this->setRaw (value); }

    /** Marks the copy undefined once, when the forwarded value becomes undefined, so that reads of
        an undefined value do not notify again and again. */
    void setLocalUndefined() override
    {
        if (! StoredClass::isUndefined())
            StoredClass::setUndefined();
    }

    hrbControllableAPI::Parameter* getOwner() const override { return this->getParameter(); }
};

using ForwardingFloatParameterValue = ForwardingParameterValue<FloatParameterValue>;
using ForwardingIntParameterValue = ForwardingParameterValue<IntParameterValue>;
using ForwardingStringParameterValue = ForwardingParameterValue<StringParameterValue>;
using ForwardingBoolParameterValue = ForwardingParameterValue<BoolParameterValue>;
} // namespace hrbControllableLib
