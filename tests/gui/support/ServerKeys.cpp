/*
 * Presses and releases a modifier key on the X server, and pumps messages while nudging a window
 * with client messages. Both open an X connection of their own, apart from the one JUCE reads, and
 * both cope with having no display: the key is not held, and the pump runs without nudges.
 */
#include "tests/gui/support/ServerKeys.h"

#include "tests/support/MessagePump.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>

namespace vendril::test
{
ScopedServerKey::ScopedServerKey (Modifier modifier)
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    // Stored before the extension is checked, so the destructor closes the connection even when no
    // key gets pressed.
    display = connection;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension (connection, &eventBase, &errorBase, &major, &minor) == False)
        return;

    const KeySym symbol = modifier == Modifier::shift ? XK_Shift_L : modifier == Modifier::ctrl ? XK_Control_L
                                                                                                : XK_Alt_L;
    keyCode = XKeysymToKeycode (connection, symbol);
    // The key code is 0 for a symbol the keyboard map lacks; nothing is pressed then, and the
    // destructor releases nothing.
    if (keyCode != 0)
    {
        XTestFakeKeyEvent (connection, keyCode, True, CurrentTime);
        // Waits until the server has processed the press, which would otherwise linger in the
        // output buffer.
        XSync (connection, False);
    }
}

ScopedServerKey::~ScopedServerKey()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return;

    if (keyCode != 0)
    {
        XTestFakeKeyEvent (connection, keyCode, False, CurrentTime);
        XSync (connection, False);
    }
    XCloseDisplay (connection);
}

bool pumpWakingWindowUntil (unsigned long window, const std::function<bool()>& condition, int timeoutMilliseconds)
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return pumpMessagesUntil (condition, timeoutMilliseconds);

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = window;
    wake.xclient.message_type = XInternAtom (connection, "VENDRIL_TEST_WAKE", False);
    wake.xclient.format = 32;
    using Clock = std::chrono::steady_clock;
    auto nextWake = Clock::now();
    const bool held = pumpMessagesUntil (
        [&] {
            if (Clock::now() >= nextWake)
            {
                // With an empty event mask the server delivers the event to the client that
                // created the window.
                XSendEvent (connection, window, False, NoEventMask, &wake);
                XFlush (connection);
                nextWake = Clock::now() + std::chrono::milliseconds (20);
            }
            return condition();
        },
        timeoutMilliseconds);
    XCloseDisplay (connection);
    return held;
}
} // namespace vendril::test
