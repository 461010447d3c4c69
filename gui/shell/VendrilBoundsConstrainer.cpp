/*
 * Limits the editor window's size and position as JUCE proposes new bounds. checkBounds settles
 * the height first, from the minimum and the room left on the display, and then derives the width
 * from it. createBoundsConstrainer measures the component once and sets the aspect ratio and
 * minimum that checkBounds reads.
 */
#include "gui/shell/VendrilBoundsConstrainer.h"

namespace
{
constexpr int titleBarHeight = 25;
} // namespace

VendrilBoundsConstrainer::VendrilBoundsConstrainer (const juce::Component& measured, int marginBelow, UserAreaLookup userArea)
    : component (measured), margin (marginBelow), lookUpUserArea (std::move (userArea))
{
}

void VendrilBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&, bool,
                                            bool, bool isStretchingBottom, bool isStretchingRight)
{
    if (bounds.getY() < 0)
        bounds.setY (0);

    int height = juce::jmax (bounds.getHeight(), getMinimumHeight());

    if (const auto userArea = lookUpUserArea (component))
    {
        // Measured from the area's own bottom: the area need not start at the top of the desktop
        // (a panel above it, a monitor below another).
        int spaceBelow = userArea->getBottom() - component.getScreenY();
        if (! (isStretchingBottom && isStretchingRight))
            spaceBelow -= margin;

        // With the area's bottom at 1040, the component at y 100 and a margin of 40, 900 is left,
        // so a proposed 1000 becomes 900. No room at all falls back to the minimum, not to a zero
        // or negative height.
        height = spaceBelow > 0 ? juce::jmin (height, spaceBelow) : getMinimumHeight();
    }

    // The proposed width is ignored: at an aspect of 1.5 a height of 900 gives 1350.
    bounds.setSize (juce::roundToInt (getFixedAspectRatio() * height), height);
}

std::optional<juce::Rectangle<int>> VendrilBoundsConstrainer::findDisplayUserArea (const juce::Component& component)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (component.getScreenBounds().getCentre()))
        return display->userArea;
    return std::nullopt;
}

std::unique_ptr<juce::ComponentBoundsConstrainer> createBoundsConstrainer (int& width, int& height, bool hasTitleBar, bool aspectConstrained,
                                                                           const juce::Component& component, int marginBelow)
{
    width = component.getWidth();
    height = component.getHeight() + (hasTitleBar ? titleBarHeight : 0);
    const double aspect = (double) width / (double) height;

    auto constrainer = aspectConstrained ? std::make_unique<VendrilBoundsConstrainer> (component, marginBelow)
                                         : std::make_unique<juce::ComponentBoundsConstrainer>();
    constrainer->setFixedAspectRatio (aspect);
    // An aspect of 1.5 gives a minimum of 444 x 296.
    constrainer->setMinimumSize (VendrilBoundsConstrainer::minimumWidth, (int) (VendrilBoundsConstrainer::minimumWidth / aspect));
    return constrainer;
}
