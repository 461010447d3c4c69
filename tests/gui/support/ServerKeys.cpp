#include "tests/gui/support/ServerKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vendril::test
{
ScopedServerKey::ScopedServerKey (Modifier modifier)
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    display = connection;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension (connection, &eventBase, &errorBase, &major, &minor) == False)
        return;

    const KeySym symbol = modifier == Modifier::shift ? XK_Shift_L : modifier == Modifier::ctrl ? XK_Control_L
                                                                                                : XK_Alt_L;
    keyCode = XKeysymToKeycode (connection, symbol);
    if (keyCode != 0)
    {
        XTestFakeKeyEvent (connection, keyCode, True, CurrentTime);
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
} // namespace vendril::test
