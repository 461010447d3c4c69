/*
 * Turns the edited sample's URL into one button per level and shares the width among them. A
 * change of the file name parameter reaches setSampleUrl, which splits the URL, reuses the buttons
 * already there, adds or deletes the rest and calls layoutButtons. Entering a button sets
 * hoveredIndex through its owner reference and starts the same layout; when the mouse leaves, the
 * index returns to the last level. The index must be set before layoutButtons, which reads it.
 */
#include "gui/shell/topbar/SmallBrowser.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/look/Palette.h"
#include "player/instance/VendrilPlayerInstance.h"

namespace
{
/** The text between the "/"s, empty pieces included: "a//b/" gives "a", "", "b" and "". */
juce::StringArray splitAtSlashes (const juce::String& text)
{
    juce::StringArray tokens;
    int start = 0;
    for (int slash = text.indexOfChar ('/'); slash >= 0; slash = text.indexOfChar (start, '/'))
    {
        tokens.add (text.substring (start, slash));
        start = slash + 1;
    }
    tokens.add (text.substring (start));
    return tokens;
}
} // namespace

SmallBrowser::SmallBrowser (ScreenShell* screenShell) : shell (screenShell)
{
    setOpaque (true);
    setMouseClickGrabsKeyboardFocus (false);
    // The browser hears the mouse leave any of its levels too.
    addMouseListener (this, true);
}

SmallBrowser::~SmallBrowser()
{
    // Stops moves still running before the buttons are destroyed; false leaves them where they are
    // instead of jumping to their final bounds.
    animator.cancelAllAnimations (false);
    if (fileName != nullptr)
        fileName->removeListener (this, false);
}

void SmallBrowser::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance)
{
    fileName = instance.getEngine().getDispatcher().getParameter ("editLoop.fileName");
    fileName->addListener (this, false);
    connector.addConnection (this, nullptr, fileName.get(), this, false, nullptr);
}

void SmallBrowser::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == fileName)
        setSampleUrl (fileName->getValue()->getAsString());
}

void SmallBrowser::setSampleUrl (const juce::String& url)
{
    sampleUrl = url;

    if (url.isNotEmpty())
    {
        // "x:Bank/Loops/a.wav" gives the paths "x:Bank", "x:Bank/Loops" and the whole URL, with
        // the labels "Bank", "Loops" and "a".
        const auto tokens = splitAtSlashes (url);
        const int n = tokens.size();
        for (int i = 0; i < n; ++i)
        {
            const auto path = tokens.joinIntoString ("/", 0, i + 1);
            auto label = tokens[i];
            if (i == 0)
                label = label.containsChar (':') ? label.fromFirstOccurrenceOf (":", false, false) : juce::String();
            if (i == n - 1)
                label = label.upToLastOccurrenceOf (".wav", false, true);

            if (auto* button = buttons[i])
            {
                button->setLevel (path, label);
            }
            else
            {
                // A new level grows from the right edge.
                auto* added = buttons.add (new SmallBrowserButton (path, label, shell, *this));
                // The height must be right from the start, because getPreferredWidth scales the
                // label by it during the layout below.
                added->setBounds (getWidth(), 0, 0, getHeight());
                addAndMakeVisible (added);
            }
        }

        buttons.removeRange (n, buttons.size() - n);
    }

    hoveredIndex = buttons.size() - 1;
    layoutButtons (true);
    repaint();
}

void SmallBrowser::layoutButtons (bool animate)
{
    const int n = buttons.size();
    if (n < 2)
        return;

    int widest = 0;
    for (auto* button : buttons)
        widest = juce::jmax (widest, button->getPreferredWidth());

    const int w = getWidth(), h = getHeight();
    // With w = 600, five levels and a widest of 200, the share is 400 / 4 = 100. If the second
    // level is hovered and prefers 150, the last gets 600 - 150 - 3 * 100 = 150; if the last is
    // hovered, it gets 200. The last also takes up what the integer division drops.
    const int share = (w - widest) / (n - 1);
    const int hoveredWidth = juce::isPositiveAndBelow (hoveredIndex, n) ? buttons[hoveredIndex]->getPreferredWidth() : share;

    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        const int width = i == n - 1 ? w - x : i == hoveredIndex ? hoveredWidth
                                                                 : share;
        const juce::Rectangle<int> bounds (x, 0, width, h);
        x += width;

        if (animate)
        {
            animator.animateComponent (buttons[i], bounds, 1.0f, animationMs, false, 0.1, 1.0);
        }
        else
        {
            // A move still running would carry the level away from its new place.
            animator.cancelAnimation (buttons[i], false);
            buttons[i]->setBounds (bounds);
        }
    }
}

// When the mouse moves from one level to another, this runs first for the level left; the
// mouseEnter of the new level then replaces the index and starts the layout again, so the new
// level opens.
void SmallBrowser::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = buttons.size() - 1;
    layoutButtons (true);
}

void SmallBrowser::resized()
{
    layoutButtons (false);
}

void SmallBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (Palette::greyColour);
    g.drawRect (getLocalBounds(), 1);
}
