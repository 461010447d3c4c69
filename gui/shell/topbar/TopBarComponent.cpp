/*
 * Places the bar's children in proportion to its size, binds the tempo box and the render button
 * to their parameters and keeps that button in step with the two tempos. The constructor styles
 * the children and sets the native size, which brings the first layout; connect then looks up the
 * parameters and registers the bar as their listener. From then on a change of either tempo runs
 * parameterChanged, which updates the button and lays the bar out again. The boxes in paint are
 * derived from the children's bounds, so they follow whatever resized has set.
 */
#include "gui/shell/topbar/TopBarComponent.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/look/Palette.h"
#include "player/instance/VendrilPlayerInstance.h"

namespace
{
const juce::Colour barColour { 0xff262626 };
const juce::Colour barOutlineColour { 0xffb2b2b2 };

/** The dark rounded box behind a span of the bar: from left to right, from the top of a child of
    height h, grown by 0.15 h on every side. */
void fillDarkBox (juce::Graphics& g, int left, int right, int top, int height)
{
    // The margin is also the corner radius. A child 48 high, as at the native size, gives 7.2, so
    // its box is 62.4 high and starts 7.2 above and to the left of it.
    const float e = 0.15f * static_cast<float> (height);
    g.fillRoundedRectangle (static_cast<float> (left) - e, static_cast<float> (top) - e, static_cast<float> (right - left) + 2.0f * e,
                            static_cast<float> (height) + 2.0f * e, e);
}
} // namespace

TopBarComponent::TopBarComponent (ScreenShell* shell) : smallBrowser (shell), spoolviewButton (shell), browserButton (shell)
{
    smallBrowser.setName ("smallBrowser");
    addAndMakeVisible (smallBrowser);

    tempoBox.setTooltip ("common tempo for all loops");
    tempoBox.setMultiLine (false, true);
    tempoBox.setReturnKeyStartsNewLine (false);
    tempoBox.setScrollbarsShown (false);
    tempoBox.setCaretVisible (true);
    tempoBox.setPopupMenuEnabled (false);
    tempoBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    tempoBox.setColour (juce::TextEditor::outlineColourId, Palette::greyColour);
    tempoBox.setColour (juce::TextEditor::textColourId, Palette::greyTextColour);
    tempoBox.setColour (juce::TextEditor::highlightColourId, Palette::greyColour);
    tempoBox.setColour (juce::CaretComponent::caretColourId, Palette::greyColour);
    addAndMakeVisible (tempoBox);

    renderButton.setButtonText ("R");
    renderButton.setTooltip ("If this button is enabled, all loops are stretched in realtime to the current host/master tempo. For best "
                             "quality and minimum latency, you should press this button to permanentely stratch the samples to the "
                             "selected tempo.");
    renderButton.setColour (juce::TextButton::buttonOnColourId, Palette::highlightColour);
    renderButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    renderButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    addAndMakeVisible (renderButton);

    tempoLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    tempoLabel.setJustificationType (juce::Justification::centredRight);
    tempoLabel.setEditable (false, false, false);
    tempoLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb5b5b5));
    tempoLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    tempoLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (tempoLabel);

    addAndMakeVisible (spoolviewButton);
    addAndMakeVisible (browserButton);
    // Both buttons start out leading to the browser screen, so only this one has to be given its
    // target.
    spoolviewButton.setTargetsSpoolview (true);
    repaintScreenButtons();

    // Comes last, because it triggers resized, which places the children and sets the fonts of the
    // tempo box and its label.
    setSize (baseWidth, baseHeight);
}

TopBarComponent::~TopBarComponent()
{
    // Both pointers are null when connect was never called; otherwise this takes back the
    // registrations made there.
    for (auto* tempo : { outputBpm.get(), masterBpm.get() })
        if (tempo != nullptr)
            tempo->removeListener (this, false);
}

void TopBarComponent::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance)
{
    auto& engine = instance.getEngine();
    auto& root = engine.getDispatcher();
    // Both pointers are set before either listener is added, because parameterChanged reads both
    // tempos whichever of them has changed.
    masterBpm = root.getParameter ("master.masterBpm");
    outputBpm = root.getParameter ("master.outputBpm");

    connector.connect (tempoBox, outputBpm.get(), -1);
    for (auto* tempo : { outputBpm.get(), masterBpm.get() })
    {
        tempo->addListener (this, false);
        connector.addConnection (this, nullptr, tempo, this, false, nullptr);
    }
    connector.connect (renderButton, root.getParameter ("master.renderTrigger"), -1);

    if (! engine.isStandalone())
        tempoBox.setReadOnly (true);
}

void TopBarComponent::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    // The values are compared without a tolerance, so 120.0 against 120.01 already counts as
    // different.
    const bool differ = masterBpm->getValue()->getAsDouble() != outputBpm->getValue()->getAsDouble();
    renderButton.setEnabled (differ);
    // The toggle state serves only as the light. With a notification, the button's listeners would
    // be told of a click that nobody made.
    renderButton.setToggleState (differ, juce::dontSendNotification);
    // The tempo's text may have changed its width: centre it again.
    resized();
}

void TopBarComponent::repaintScreenButtons()
{
    spoolviewButton.repaint();
    browserButton.repaint();
}

void TopBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
    g.setColour (barOutlineColour);
    g.drawRect (getLocalBounds(), 1);

    g.setColour (Palette::backgroundColour);
    fillDarkBox (g, smallBrowser.getX(), smallBrowser.getRight(), smallBrowser.getY(), smallBrowser.getHeight());
    // One box spans the label and the tempo box together. The label's top and height serve for
    // both, since resized gives the two the same vertical proportions.
    fillDarkBox (g, tempoLabel.getX(), tempoBox.getRight(), tempoLabel.getY(), tempoLabel.getHeight());
}

void TopBarComponent::resized()
{
    const auto place = [this] (juce::Component& child, float x, float y, float width, float height) {
        child.setBounds (proportionOfWidth (x), proportionOfHeight (y), proportionOfWidth (width), proportionOfHeight (height));
    };
    // At 1235 × 90 the small browser, for example, lands at x 175, y 21 with a size of 778 × 48.
    place (smallBrowser, 0.1417f, 0.2333f, 0.63f, 0.5333f);
    place (tempoBox, 0.8599f, 0.2333f, 0.085f, 0.5333f);
    place (renderButton, 0.9506f, 0.1556f, 0.0421f, 0.7f);
    place (tempoLabel, 0.7911f, 0.2333f, 0.068f, 0.5333f);
    place (spoolviewButton, 0.0121f, 0.1556f, 0.0567f, 0.6889f);
    place (browserButton, 0.0745f, 0.1556f, 0.0567f, 0.6889f);

    // The box has no horizontal justification of its own: an indent of a little less than half
    // the free width centres the tempo by eye.
    const juce::Font font (0.7f * static_cast<float> (tempoBox.getHeight()), juce::Font::plain);
    // In a box 105 wide, a text of 39 leaves 66 free, so the left indent is 66 / 2.2 = 30 rather
    // than the exact half, 33. The text width depends on the font, which depends on the box's
    // height, so the box must be placed first.
    const float freeWidth = static_cast<float> (tempoBox.getWidth()) - font.getStringWidthFloat (tempoBox.getText());
    tempoBox.setIndents (juce::roundToInt (freeWidth / 2.2f), getHeight() / 14);
    tempoLabel.setFont (juce::Font (font.getHeight(), juce::Font::plain));
    // Restyles the text already in the box as well; setting the editor's font alone would affect
    // only text inserted later.
    tempoBox.applyFontToAllText (font);
}
