/*
 * Lays out the four areas in fractions of the screen's size and makes room for the userbank area
 * while that is visible. Because resized() reads this visibility, code that shows or hides the
 * userbank area has to call it afterwards. Nested areas use findParentBrowserScreen to climb to
 * the screen and reach a sibling through its getters.
 */
#include "gui/browser/BrowserScreen.h"

#include "gui/api/ScreenShell.h"
#include "gui/look/Palette.h"

BrowserScreen::BrowserScreen (ScreenShell* screenShell) : juce::Component ("browserScreen"), shell (screenShell)
{
    addChildComponent (userbankArea);
    prelistenArea.setExplicitFocusOrder (15);
    addAndMakeVisible (prelistenArea);
    addAndMakeVisible (listArea);
    addAndMakeVisible (filterArea);
    setSize (500, 700);
}

void BrowserScreen::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backgroundColour);
}

void BrowserScreen::resized()
{
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    const auto r = [] (double value) { return juce::roundToInt (value); };

    userbankArea.setBounds (r (0.01 * w), r (1.0014 * h) - r (0.25 * h), r (0.98 * w), r (0.25 * h));
    juce::Rectangle<int> prelisten (r (0.004 * w), r (0.8 * h), r (0.992 * w), r (0.15 * h));
    juce::Rectangle<int> list (r (0.004 * w), r (0.15 * h), r (0.992 * w), r (0.65 * h));
    filterArea.setBounds (r (0.004 * w), r (0.0571 * h), r (0.992 * w), r (0.08 * h));

    // With the userbank area shown, the list gives up 0.825 of its height and the prelisten area
    // moves up by as much, to sit right above it.
    if (userbankArea.isVisible())
    {
        // At a height of 700 the userbank area is 175 high and the shift 144: the list shrinks
        // from 455 to 311 and ends at 416, exactly where the prelisten area moves from 560.
        const auto shift = r (userbankArea.getHeight() * 0.825);
        list.setHeight (list.getHeight() - shift);
        prelisten.translate (0, -shift);
    }

    prelistenArea.setBounds (prelisten);
    listArea.setBounds (list);
}

void BrowserScreen::mouseDrag (const juce::MouseEvent& event)
{
    if (shell != nullptr)
        shell->swipe (*this, event);
}

BrowserScreen* findParentBrowserScreen (const juce::Component* component)
{
    return component != nullptr ? component->findParentComponentOfClass<BrowserScreen>() : nullptr;
}
