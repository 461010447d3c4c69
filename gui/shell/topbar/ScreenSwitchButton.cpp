/*
 * Draws a square switch whose look is worked out afresh in each paint from the shell's current
 * screen and the mouse position, so no selected state is stored here. A press asks the shell for
 * the target screen and then repaints this button alone. Its counterpart has to be repainted from
 * outside, which TopBarComponent::repaintScreenButtons does for both.
 */
#include "gui/shell/topbar/ScreenSwitchButton.h"

#include "gui/api/ScreenShell.h"
#include "gui/look/Palette.h"

ScreenSwitchButton::ScreenSwitchButton (ScreenShell* screenShell) : juce::Component ("new component"), shell (screenShell)
{
    setWantsKeyboardFocus (true);
}

bool ScreenSwitchButton::isTargetShown() const
{
    // The two flags differ exactly when the target is on show: with the browser shown (true), a
    // browser target (false) gives true and a loop view target (true) gives false.
    return shell != nullptr && shell->isBrowserScreenShown() != spoolviewTarget;
}

juce::String ScreenSwitchButton::getTooltip()
{
    return spoolviewTarget ? "switch to spoolview screen" : "switch to browser screen";
}

void ScreenSwitchButton::mouseDown (const juce::MouseEvent&)
{
    if (shell != nullptr && spoolviewTarget)
        shell->showLoopViewScreen();
    else if (shell != nullptr)
        shell->showBrowserScreen();
    repaint();
}

void ScreenSwitchButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ScreenSwitchButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ScreenSwitchButton::paint (juce::Graphics& g)
{
    const int s = juce::jmin (getWidth(), getHeight());
    const juce::Rectangle<int> square (0, 0, s, s);
    const bool shown = isTargetShown();
    const bool hovered = isMouseOver();

    g.fillAll (Palette::panelColour);

    const auto mark = shown ? Palette::greyColour : hovered ? Palette::greyColour.withAlpha (0.5f)
                                                            : Palette::backgroundColour;

    // A dark inner frame sets the light outer one off the panel.
    if (shown || hovered)
    {
        g.setColour (Palette::backgroundColour);
        g.drawRect (square.reduced (1), 1);
    }
    g.setColour (mark);
    g.drawRect (square, 1);

    const auto inner = square.reduced (s / 9).toFloat();
    const auto sign = inner.reduced (1.0f);

    if (spoolviewTarget)
    {
        // A disc with a dark rim of one pixel.
        g.setColour (Palette::backgroundColour);
        g.fillEllipse (inner);
        g.setColour (mark);
        g.fillEllipse (sign);
    }
    else
    {
        // Three columns, with gaps of a tenth of the sign's width between them.
        const float bar = (sign.getWidth() - 0.2f * sign.getWidth()) / 3.0f;
        // For a sign 30 wide, a bar is (30 - 6) / 3 = 8 and the step 8 + 3 = 11: the bars start at
        // 0, 11 and 22, and the last ends flush at 30.
        for (int i = 0; i < 3; ++i)
            g.fillRect (sign.getX() + static_cast<float> (i) * (bar + 0.1f * sign.getWidth()), sign.getY(), bar, sign.getHeight());
    }
}
