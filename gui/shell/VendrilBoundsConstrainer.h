#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** Keeps the editor window at the main component's aspect ratio, at least the minimum size, and
    within the display under the component: the window's bottom stays a margin above the bottom of
    the display's user area, except while its bottom-right corner is dragged, when it may reach it.
    A window proposed above the screen is moved down to its top. */
class VendrilBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** The user area of the display that holds the component's centre; nothing when there is no
        display (a machine without a screen has none, and JUCE's own lookup then fails). */
    using UserAreaLookup = std::function<std::optional<juce::Rectangle<int>> (const juce::Component&)>;

    /** The narrowest window that createBoundsConstrainer allows. */
    static constexpr int minimumWidth = 444;

    VendrilBoundsConstrainer (const juce::Component& measured, int marginBelow, UserAreaLookup userArea = findDisplayUserArea);

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

    /** JUCE's displays: the user area of the one nearest the component's centre on screen. */
    static std::optional<juce::Rectangle<int>> findDisplayUserArea (const juce::Component& component);

private:
    const juce::Component& component;
    const int margin;
    const UserAreaLookup lookUpUserArea;
};

/** A constrainer for a window showing the component (its size now gives the aspect ratio; with a
    title bar 25 pixels are added to its height first): the window's minimum is 444 pixels wide at
    that aspect. With aspectConstrained, a VendrilBoundsConstrainer that measures the component
    with the margin; otherwise JUCE's plain constrainer. Width and height receive the size the
    aspect was taken from. */
std::unique_ptr<juce::ComponentBoundsConstrainer> createBoundsConstrainer (int& width, int& height, bool hasTitleBar, bool aspectConstrained,
                                                                           const juce::Component& component, int marginBelow);
