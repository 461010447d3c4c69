#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vendril::test
{
/** A press at the first point, a move to each further point and a release at the last, of the
    left mouse button, fed to the component's window through its peer as the windowing system
    delivers them; positions are in the component. */
inline void dragAlongThroughPeer (juce::Component& component, const juce::Array<juce::Point<int>>& path)
{
    auto* peer = component.getPeer();
    const auto inPeer = [&] (juce::Point<int> p) {
        return peer->getComponent().getLocalPoint (&component, p).toFloat();
    };
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (source, inPeer (path.getFirst()), {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, inPeer (path.getFirst()), pressed, 1.0f, 0.0f, ++time);
    for (int i = 1; i < path.size(); ++i)
        peer->handleMouseEvent (source, inPeer (path[i]), pressed, 1.0f, 0.0f, time += 20);
    peer->handleMouseEvent (source, inPeer (path.getLast()), {}, 0.0f, 0.0f, ++time);
}

/** A press, a move and a release of the left mouse button. */
inline void dragThroughPeer (juce::Component& component, juce::Point<int> from, juce::Point<int> to)
{
    dragAlongThroughPeer (component, { from, to });
}

/** A click of the left button at the point of the component. */
inline void clickThroughPeer (juce::Component& component, juce::Point<int> at)
{
    dragThroughPeer (component, at, at);
}
} // namespace vendril::test
