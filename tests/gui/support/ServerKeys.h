#pragma once

#include <functional>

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

/** Pumps the message thread until the condition holds or the time is up, sending the X window an
    event it ignores every 20 ms meanwhile. JUCE reads the display's events when its connection has
    bytes to read; a round trip to the server made elsewhere on the message thread (a timer asking
    for the pointer's position, a focus check) moves events that have arrived into Xlib's own
    queue, where they wait unread until the next byte comes, so a key press or release may not be
    heard at all. Each event sent gives the connection a byte, and JUCE then reads the whole queue.
    Returns whether the condition holds. */
bool pumpWakingWindowUntil (unsigned long window, const std::function<bool()>& condition, int timeoutMilliseconds);
} // namespace vendril::test
