/*
 * Paints a filter button in two steps, background then caption, and sizes its popup menu to match.
 * The font and the menu items are measured from the owning button's current size, so both follow a
 * resize without any call here. The toggle state picks the caption's colour, and the pressed state
 * moves frame and caption together by one pixel.
 */
#include "gui/browser/filter/FilterButtonLookAndFeel.h"

#include "gui/look/DrawFittedTextAsPath.h"
#include "gui/look/Palette.h"

FilterButtonLookAndFeel::FilterButtonLookAndFeel (juce::Button& owner) : button (owner)
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    setColour (juce::TextButton::buttonOnColourId, Palette::highlightBrightColour);
    setColour (juce::TextButton::textColourOffId, Palette::highlightDimColour);
    setColour (juce::TextButton::textColourOnId, Palette::highlightColour);
    setColour (juce::PopupMenu::textColourId, Palette::highlightDimColour);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::highlightColour);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::highlightBrightColour);
}

void FilterButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                                                    bool isMouseOver, bool isButtonDown)
{
    g.fillAll (juce::Colours::black);

    // One pixel is left free at the right and bottom for the pressed state: in a button 96 wide
    // the frame covers 0 to 95 and, moved, 1 to 96.
    auto r = b.getLocalBounds().withTrimmedRight (1).withTrimmedBottom (1);
    if (isButtonDown)
        r.translate (1, 1);

    g.setColour (backgroundColour);
    g.fillRect (r);
    g.setColour (b.getToggleState() || isMouseOver || isButtonDown ? Palette::highlightColour : Palette::highlightDimColour);
    g.drawRect (r, 1);
}

void FilterButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool isButtonDown)
{
    g.setFont (getPopupMenuFont());
    g.setColour (b.getToggleState() ? Palette::highlightColour : Palette::highlightDimColour);

    // Follows the shift of the background, or the caption would slide inside its frame.
    if (isButtonDown)
        g.setOrigin (1, 1);

    // The search overlay reads like the hint of the text box it covers.
    const bool isSearch = b.getName() == "Search";
    // At a width of 138 the search caption starts 6 pixels in.
    const auto x = isSearch ? (float) b.getWidth() / 23.0f : 0.0f;
    drawFittedTextAsPath (g, b.getButtonText(), x, -0.5f, (float) b.getWidth(), (float) b.getHeight(),
                          isSearch ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.7f);
}

juce::Font FilterButtonLookAndFeel::getPopupMenuFont()
{
    return juce::Font ((float) button.getHeight() * 0.87f, juce::Font::bold);
}

void FilterButtonLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    idealWidth = button.getWidth() - 5;
    idealHeight = button.getHeight();
}
