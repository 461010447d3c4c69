#pragma once

#include "framework/lib/values/GenericShortcutValue.h"

#include <optional>

namespace hrbControllableHandle
{
/** An int shortcut value together with a counted reference to the parameter it is bound to, so
    the parameter outlives the shortcut for as long as the handle is bound. Reads and writes go
    through the shortcut (lock-free, see GenericShortcutValue); release drops both. */
class IntShortcutHandle
{
public:
    IntShortcutHandle() = default;
    IntShortcutHandle (const IntShortcutHandle&) = delete;
    IntShortcutHandle& operator= (const IntShortcutHandle&) = delete;

    /** 0 while the handle is not bound. */
    int get() const { return shortcut.has_value() ? shortcut->get() : 0; }
    void set (int value)
    {
        if (shortcut.has_value())
            shortcut->set (value);
    }

    /** Re-reads the facts of the bound chain (choices, modifiers) after the parameter changed them. */
    void refresh()
    {
        if (shortcut.has_value())
            shortcut->refreshCache();
    }

    /** Destroys the shortcut value and releases the parameter. */
    void release()
    {
        shortcut.reset();
        parameter = nullptr;
    }

    hrbControllableAPI::Parameter* getParameter() const noexcept { return parameter.get(); }

private:
    friend void bindIntShortcutHandle (IntShortcutHandle&, hrbControllableAPI::ParameterValue&);

    hrbControllableAPI::ParameterPtr parameter;
    std::optional<hrbControllableLib::IntShortcutValue> shortcut;
};

/** Binds the handle to the value object (releasing what it held before): keeps a reference to the
    value's parameter and reads the value through an int shortcut from then on. */
inline void bindIntShortcutHandle (IntShortcutHandle& handle, hrbControllableAPI::ParameterValue& value)
{
    handle.release();
    handle.parameter = value.getParameter();
    handle.shortcut.emplace (value);
}
} // namespace hrbControllableHandle
