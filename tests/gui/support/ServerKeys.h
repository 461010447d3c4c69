#pragma once

namespace vendril::test
{
/** Holds a modifier key down on the X server itself (through its XTest extension) for the
    object's life, as a user's keyboard would: the window with the input focus hears it, and JUCE
    takes keyboard modifiers from there, never from a mouse event. Without a display or the
    extension it holds nothing and isHeld says so. */
class ScopedServerKey
{
public:
    enum class Modifier
    {
        shift,
        ctrl,
        alt
    };

    explicit ScopedServerKey (Modifier modifier);
    ~ScopedServerKey();

    ScopedServerKey (const ScopedServerKey&) = delete;
    ScopedServerKey& operator= (const ScopedServerKey&) = delete;

    bool isHeld() const noexcept { return keyCode != 0; }

private:
    void* display = nullptr;
    unsigned int keyCode = 0;
};
} // namespace vendril::test
