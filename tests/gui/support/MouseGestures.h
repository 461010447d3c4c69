#pragma once

#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vendril::test
{
/** The left mouse button fed to the component's window through its peer, one event at a time, as
    the windowing system delivers them; positions are in the component. Lets a test look at the
    state between the press, the moves and the release. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& target) : component (target), peer (*target.getPeer()) {}

    /** Moves the pointer to the point, then presses the button there. */
    void press (juce::Point<int> at)
    {
        send (at, {}, 0.0f);
        send (at, pressed, 1.0f);
    }

    /** Moves the pointer with the button held. */
    void dragTo (juce::Point<int> to) { send (to, pressed, 1.0f, 20); }

    /** Releases the button at the point. */
    void release (juce::Point<int> at) { send (at, {}, 0.0f); }

private:
    void send (juce::Point<int> p, juce::ModifierKeys modifiers, float pressure, int step = 1)
    {
        time += step;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer.getComponent().getLocalPoint (&component, p).toFloat(),
                               modifiers, pressure, 0.0f, time);
    }

    juce::Component& component;
    juce::ComponentPeer& peer;
    const juce::ModifierKeys pressed { juce::ModifierKeys::leftButtonModifier };
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** A press at the first point, a move to each further point and a release at the last, of the
    left mouse button, fed to the component's window through its peer as the windowing system
    delivers them; positions are in the component. */
inline void dragAlongThroughPeer (juce::Component& component, const juce::Array<juce::Point<int>>& path)
{
    PeerMouse mouse (component);
    mouse.press (path.getFirst());
    for (int i = 1; i < path.size(); ++i)
        mouse.dragTo (path[i]);
    mouse.release (path.getLast());
}

/** A press, a move and a release of the left mouse button. */
inline void dragThroughPeer (juce::Component& component, juce::Point<int> from, juce::Point<int> to)
{
    dragAlongThroughPeer (component, { from, to });
}

/** While it lives the X server's pointer starts at the screen's bottom right corner, off the
    test's windows, so that no window opened or left under it takes it for a hovering user; then
    it goes back where it was, for the tests that follow on the same display. */
class ScopedPointerAway
{
public:
    ScopedPointerAway()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
    }

    ~ScopedPointerAway() { juce::Desktop::setMousePosition (start); }

    ScopedPointerAway (const ScopedPointerAway&) = delete;
    ScopedPointerAway& operator= (const ScopedPointerAway&) = delete;

private:
    const juce::Point<int> start = juce::Desktop::getMousePosition();
};

/** Whether a press at the point of the component reaches it (or a component inside it) rather than
    one in front of it: a browser column slides out from under its left neighbour, and a click
    while it is still covered lands on the neighbour, whose selection closes the column. */
inline bool reachesThroughPeer (juce::Component& component, juce::Point<int> at)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    auto& window = peer->getComponent();
    const auto* hit = window.getComponentAt (window.getLocalPoint (&component, at));
    return hit == &component || component.isParentOf (hit);
}

/** A click of the left button at the point of the component. */
inline void clickThroughPeer (juce::Component& component, juce::Point<int> at)
{
    dragThroughPeer (component, at, at);
}

/** Waits (dispatching messages) until a press at the point reaches the component, then clicks
    there; false, with no click, when something still covers the point after the wait. */
inline bool clickWhenUncovered (juce::Component& component, juce::Point<int> at)
{
    if (! pumpMessagesUntil ([&] { return reachesThroughPeer (component, at); }))
        return false;
    clickThroughPeer (component, at);
    return true;
}
} // namespace vendril::test
