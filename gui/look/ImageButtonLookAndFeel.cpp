/*
 * Restyles the base look for one area of the screen: its own colours, captioned image buttons,
 * fonts that scale with the area and a slider thumb painted as a button. Buttons and thumb both
 * get their body from the inherited drawButtonBackground, and captions or images go on top of it.
 * The area's height and the thumb parameter are read at each call, so a change shows at the next
 * repaint without any notification to this look.
 */
#include "gui/look/ImageButtonLookAndFeel.h"

#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/Palette.h"

// The base constructor has already filled its own table, so these entries replace its values and
// ids not listed here, such as the popup menu background, keep them.
ImageButtonLookAndFeel::ImageButtonLookAndFeel (juce::Component& keyAssignmentArea) : area (keyAssignmentArea)
{
    using namespace Palette;
    const std::pair<int, juce::Colour> colourTable[] = {
        { juce::Label::backgroundColourId, backgroundColour },
        { juce::ComboBox::textColourId, greyTextColour },
        { juce::ComboBox::arrowColourId, greyColour },
        { juce::ComboBox::buttonColourId, greyColour },
        { juce::ComboBox::outlineColourId, greyColour },
        { juce::PopupMenu::textColourId, greyTextColour },
        { juce::PopupMenu::highlightedTextColourId, greyColour },
        { juce::PopupMenu::highlightedBackgroundColourId, panelColour },
        { juce::TextEditor::textColourId, greyTextColour },
        { juce::TextEditor::highlightedTextColourId, backgroundColour },
        { juce::TextEditor::highlightColourId, greyColour },
        { juce::TextEditor::outlineColourId, greyColour },
        { juce::CaretComponent::caretColourId, greyTextColour },
        { juce::Label::textColourId, greyTextColour },
        { juce::Slider::trackColourId, panelColour },
        { juce::TextButton::buttonOnColourId, juce::Colour (0xff323232) },
    };
    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);
}

void ImageButtonLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int, int, int imageW, int imageH,
                                              const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();

    // The background shifts its own inner part when pressed, so the origin moves only afterwards;
    // moved earlier, the frame would shift too and the inner part would shift twice.
    drawButtonBackground (g, button, juce::Colours::black, button.isOver(), button.isDown());
    if (button.isDown())
        g.setOrigin (1, 1);

    const auto name = button.getName();
    // The caption size follows the button's width alone: 49 wide gives (49 - 6) / 2.15 = 20.
    auto font = juce::Font (getRegularTypeface()).withHeight ((width - 6.0f) / 2.15f);
    if (name == "undo" || name == "redo")
        font = font.withExtraKerningFactor (-0.03f);
    juce::GlyphArrangement glyphs;
    // A button 61 high has its caption band from y = 8, a quarter of the height tall. One line is
    // allowed, squeezed to 70 percent of its width at most.
    glyphs.addFittedText (font, name, 0.0f, (height - 6.0f) / 11.0f + 3.0f, width, 0.25f * height, juce::Justification::centred, 1, 0.7f);
    juce::Path caption;
    glyphs.createPath (caption);

    // A button that is on or held down gets the orange gradient, from the bottom left to the top
    // right corner, even when it is disabled.
    if (! button.getToggleState() && ! button.isDown())
        g.setColour (button.isEnabled() ? Palette::greyColour : Palette::panelColour);
    else
        g.setGradientFill (juce::ColourGradient (Palette::highlightColour, 0.0f, height, Palette::highlightDimColour, width, 0.0f, false));
    g.fillPath (caption);
    g.strokePath (caption, juce::PathStrokeType (0.1f));

    // The image is drawn at half the size passed in, and the position passed in is ignored. For a
    // 40 x 40 image on a 60 x 60 button this gives a 20 x 20 image at x = 20 and y = 60 - 29 = 31,
    // centred with 9 pixels below it.
    const int halfWidth = juce::roundToInt (imageW * 0.5f);
    const int halfHeight = juce::roundToInt (imageH * 0.5f);
    // The call goes past VendrilLookAndFeel to JUCE's version, because the base method would paint
    // the background again over the caption.
    juce::LookAndFeel_V1::drawImageButton (g, image, juce::roundToInt (width / 2.0f - (float) halfWidth / 2.0f),
                                           button.getHeight() - juce::roundToInt (1.45f * (float) halfHeight), halfWidth, halfHeight,
                                           overlayColour, button.isEnabled() ? imageOpacity : imageOpacity * 0.3f, button);
}

// An area 186 high gives a font height of 20.
juce::Font ImageButtonLookAndFeel::getPopupMenuFont() { return juce::Font ((float) area.getHeight() / 9.3f, juce::Font::plain); }

juce::Font ImageButtonLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getPopupMenuFont(); }

void ImageButtonLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    // Background and thumb are drawn this way for every slider style.
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void ImageButtonLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                                    float, juce::Slider::SliderStyle, juce::Slider&)
{
    // The thumb takes 17 percent of the slider's width: 17 pixels of 100.
    const int thumbWidth = juce::roundToInt ((float) width * 0.17f);
    // This button is never shown; it only carries size, toggle state and colour into
    // drawButtonBackground. The colour set on it wins over the dark buttonOnColourId of this look.
    juce::TextButton thumb ("dummy");
    thumb.setColour (juce::TextButton::buttonOnColourId, Palette::highlightColour);
    thumb.setBounds (x, y, thumbWidth, height);
    if (thumbParameter != nullptr)
        thumb.setToggleState (thumbParameter->getValue()->getAsBool(), juce::dontSendNotification);

    // drawButtonBackground paints from (0, 0) and ignores the button's position, so the origin has
    // to move: a 17 wide thumb at position 50 starts at x = 42. The saved state puts the caller's
    // origin back.
    const juce::Graphics::ScopedSaveState keepOrigin (g);
    g.setOrigin (juce::roundToInt (sliderPos - (float) thumbWidth / 2.0f), 0);
    drawButtonBackground (g, thumb, thumb.findColour (juce::TextButton::buttonColourId), false, false);
}
