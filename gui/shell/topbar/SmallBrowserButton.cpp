/*
 * Draws one level and measures the width its label needs, both from the same proportions of the
 * height, so that the two stay in step. The button stores no position: it asks the owning
 * SmallBrowser for its index, both to learn whether it is last and to announce a hover. Entering
 * it starts a new layout of the whole row, while a press hands the stored path to the shell.
 */
#include "gui/shell/topbar/SmallBrowserButton.h"

#include "gui/api/ScreenShell.h"
#include "gui/look/DrawFittedTextAsPath.h"
#include "gui/look/Palette.h"
#include "gui/shell/topbar/SmallBrowser.h"

namespace
{
// Proportions of the button's height: the label's font, the margin around the label's box and
// the width of the arrow.
constexpr float fontProportion = 0.74f;
constexpr float marginProportion = 0.1f;
constexpr float arrowProportion = 0.24f;

int proportionOf (float proportion, int height)
{
    return juce::roundToInt (proportion * static_cast<float> (height));
}
} // namespace

SmallBrowserButton::SmallBrowserButton (const juce::String& levelPath, const juce::String& levelLabel, ScreenShell* screenShell,
                                        SmallBrowser& browser)
    : path (levelPath), label (levelLabel), shell (screenShell), owner (browser)
{
    setMouseClickGrabsKeyboardFocus (false);
}

// Does not lay out the row, although a new label changes the preferred width; the caller has to
// call layoutButtons afterwards, as setSampleUrl does.
void SmallBrowserButton::setLevel (const juce::String& newPath, const juce::String& newLabel)
{
    path = newPath;
    label = newLabel;
    repaint();
}

bool SmallBrowserButton::isLast() const
{
    // Asked anew each time, since a reused button can become the last level or stop being it when
    // the path changes its depth.
    return owner.indexOfButton (this) == owner.getNumButtons() - 1;
}

int SmallBrowserButton::getPreferredWidth() const
{
    const int h = getHeight();
    const int arrow = proportionOf (arrowProportion, h);
    // At a height of 50 the arrow is 12 and the margin 5, so a label 80 wide needs 80 + 36 + 10 =
    // 126, or 114 in the last level.
    const int width = juce::Font (fontProportion * static_cast<float> (h)).getStringWidth (label) + 3 * arrow
                      + 2 * proportionOf (marginProportion, h);
    return isLast() ? width - arrow : width;
}

void SmallBrowserButton::mouseEnter (const juce::MouseEvent&)
{
    owner.setHoveredIndex (owner.indexOfButton (this));
    owner.layoutButtons (true);
    repaint();
}

void SmallBrowserButton::mouseExit (const juce::MouseEvent&)
{
    // Only the hover look is reset here; the owner listens to its children's mouse events and
    // closes the level itself.
    repaint();
}

void SmallBrowserButton::mouseDown (const juce::MouseEvent&)
{
    if (shell != nullptr)
        shell->revealSample (path);
}

void SmallBrowserButton::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int margin = proportionOf (marginProportion, h);
    const int arrow = proportionOf (arrowProportion, h);
    const juce::Rectangle<int> box (margin, margin, w - 2 * margin, h - 2 * margin);

    g.setColour (juce::Colours::black);
    g.fillRect (box);
    if (isMouseOver())
    {
        g.setColour (Palette::panelColour);
        g.fillRect (box);
        g.setColour (Palette::greyColour);
        g.drawRect (box, 1);
    }

    const auto fh = static_cast<float> (h);
    g.setColour (Palette::greyTextColour);
    g.setFont (juce::Font (fontProportion * fh));
    drawFittedTextAsPath (g, label, static_cast<float> (box.getX() + 2), static_cast<float> (box.getY()), static_cast<float> (box.getWidth() - 4),
                          static_cast<float> (box.getHeight()), juce::Justification::centredLeft, 1, 1.0f);

    if (! isLast())
    {
        const auto left = static_cast<float> (w - arrow - margin - 4);
        const float top = 0.35f * fh - 0.5f;
        juce::Path chevron;
        chevron.startNewSubPath (left, top);
        chevron.lineTo (left + static_cast<float> (arrow), 0.5f * fh);
        chevron.lineTo (left, fh - top);
        g.strokePath (chevron, juce::PathStrokeType (marginProportion * fh));
    }
}
