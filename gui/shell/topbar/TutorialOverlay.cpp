#include "gui/shell/topbar/TutorialOverlay.h"

#include "gui/api/ScreenShell.h"

#include <VendrilResources.h>

namespace
{
/** The smallest whole-pixel rectangle around the zone at x, y, width w and height h, given as
    proportions of the overlay's width and height; every page puts its marks there. */
juce::Rectangle<int> zone (double x, double y, double w, double h, int width, int height)
{
    return juce::Rectangle<double> (x * width, y * height, w * width, h * width).getSmallestIntegerContainer();
}
} // namespace

TutorialOverlay::TutorialOverlay (ScreenShell* screenShell) : juce::Component ("tutorialOverlay"), shell (screenShell)
{
    const std::array<std::pair<const char*, int>, numPages> data { {
        { VendrilResources::tutorial1_png, VendrilResources::tutorial1_pngSize },
        { VendrilResources::tutorial2_png, VendrilResources::tutorial2_pngSize },
        { VendrilResources::tutorial3_png, VendrilResources::tutorial3_pngSize },
        { VendrilResources::tutorial4_png, VendrilResources::tutorial4_pngSize },
        { VendrilResources::tutorial5_png, VendrilResources::tutorial5_pngSize },
        { VendrilResources::tutorial6_png, VendrilResources::tutorial6_pngSize },
        { VendrilResources::tutorial7_png, VendrilResources::tutorial7_pngSize },
    } };
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i] = juce::ImageCache::getFromMemory (data[i].first, data[i].second);
}

void TutorialOverlay::resized()
{
    // The heights are proportions of the width, as the marks on the pages are square-ish.
    const int w = getWidth(), h = getHeight();
    previousZone = zone (0.73, 0.001, 0.08, 0.055, w, h);
    nextZone = zone (0.84, 0.001, 0.08, 0.055, w, h);
    closeZone = zone (0.94, 0.001, 0.055, 0.055, w, h);
}

void TutorialOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (nextZone.contains (position))
    {
        page = (page + 1) % numPages;
        repaint();
    }
    else if (previousZone.contains (position))
    {
        page = (page + numPages - 1) % numPages;
        repaint();
    }
    else if (closeZone.contains (position))
    {
        page = 0;
        // Deletes this overlay: nothing of it may be touched afterwards.
        if (shell != nullptr)
            shell->showTutorial (false);
    }
}

bool TutorialOverlay::isInAnyZone (juce::Point<int> position) const
{
    return nextZone.contains (position) || previousZone.contains (position) || closeZone.contains (position);
}

void TutorialOverlay::mouseMove (const juce::MouseEvent& event)
{
    setMouseCursor (isInAnyZone (event.getPosition()) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void TutorialOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.drawImage (pages[static_cast<size_t> (page)], getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);
}
