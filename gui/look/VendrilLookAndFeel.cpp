/*
 * Gives the screens their dark style with orange accents and holds the one shared look. The
 * constructor sets the default colours and picks the message font; JUCE then calls the drawing
 * methods, many of which ask the component for its colours, so a colour set on a component or in a
 * derived look takes effect. Text and image buttons share drawButtonBackground, while labels and
 * menu bar items draw their text through drawFittedTextAsPath. The shared look is created on first
 * request and deleted by an owner object at JUCE's shutdown, whereas derived looks belong to
 * whoever makes them.
 */
#include "gui/look/VendrilLookAndFeel.h"

#include "gui/look/DrawFittedTextAsPath.h"
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/Palette.h"

namespace
{
// Guards creation and deletion of the shared instance. The pointer is atomic because getInstance
// first reads it without the lock; the flag is touched only while the lock is held.
juce::CriticalSection instanceLock;
std::atomic<VendrilLookAndFeel*> sharedInstance { nullptr };
bool instanceBeingCreated = false;

/** Deletes the shared instance when JUCE shuts down. It is registered after the desktop, so it runs
    before the desktop goes and can take the instance back from the default look-and-feel. */
class SharedInstanceOwner final : public juce::DeletedAtShutdown
{
public:
    ~SharedInstanceOwner() override
    {
        const juce::ScopedLock lock (instanceLock);
        // The pointer is cleared before the object is deleted, so a later load cannot hand out a
        // look that is being destroyed.
        auto* instance = sharedInstance.exchange (nullptr);

        // Only this look is withdrawn as the default; another one installed in the meantime stays.
        // Null makes JUCE fall back to its own look.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == instance)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        delete instance;
    }
};

const juce::Colour buttonFrameColour { 0xff1a1a1a };
const juce::Colour buttonTopColour { 0xff323232 };
// An alpha of 0x32, 50 of 255, lets the frame colour beneath show through the lower end of the
// button gradient.
const juce::Colour buttonBottomColour { 0x321e1e1e };
const juce::Colour menuHighlightColour { 0xff4d4d4d };
// Black at 51 of 255, a fifth of full alpha, so the lines darken the header instead of covering
// it.
const juce::Colour headerLineColour { 0x33000000 };
} // namespace

VendrilLookAndFeel::VendrilLookAndFeel()
{
    using namespace Palette;
    // These are defaults for components that have no colour of their own; a derived look may
    // replace single entries after this constructor has run.
    const std::pair<int, juce::Colour> colourTable[] = {
        { juce::Label::textColourId, juce::Colours::white },
        { juce::TextButton::textColourOffId, juce::Colours::white },
        { juce::TextButton::textColourOnId, highlightColour },
        { juce::TextButton::buttonOnColourId, panelColour },
        { juce::TextEditor::textColourId, highlightColour },
        { juce::TextEditor::highlightColourId, highlightColour },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::black },
        { juce::TextEditor::focusedOutlineColourId, panelColour.withAlpha (0.5f) },
        { juce::ComboBox::outlineColourId, highlightColour },
        { juce::ComboBox::backgroundColourId, juce::Colours::black },
        { juce::ComboBox::textColourId, highlightColour },
        { juce::ComboBox::buttonColourId, highlightColour },
        { juce::PopupMenu::backgroundColourId, juce::Colours::black },
        { juce::PopupMenu::textColourId, greyTextColour },
        { juce::PopupMenu::highlightedBackgroundColourId, menuHighlightColour },
        { juce::PopupMenu::highlightedTextColourId, greyTextColour },
        { juce::ListBox::outlineColourId, highlightDimColour },
        { juce::ListBox::backgroundColourId, juce::Colours::black },
        { juce::ListBox::textColourId, highlightColour },
        { juce::ScrollBar::backgroundColourId, juce::Colours::black },
        { juce::ScrollBar::thumbColourId, highlightColour },
        { juce::AlertWindow::backgroundColourId, panelColour },
        { juce::AlertWindow::textColourId, juce::Colours::white },
        { juce::AlertWindow::outlineColourId, backgroundColour },
        { juce::ProgressBar::foregroundColourId, highlightColour },
        { juce::ProgressBar::backgroundColourId, backgroundColour },
        { juce::TabbedButtonBar::frontTextColourId, juce::Colours::white },
        { juce::TabbedButtonBar::tabTextColourId, greyColour },
        { juce::TabbedComponent::backgroundColourId, juce::Colours::black },
    };
    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);

    // The installed fonts are listed once here, so getAlertWindowMessageFont can use the result
    // without listing them again.
    sansSerifFamily = pickSansSerifFamily (juce::Font::findAllTypefaceNames());
}

// This runs for derived looks too. The typefaces are shared by all looks, so one that is still in
// use loads them again at its next request.
VendrilLookAndFeel::~VendrilLookAndFeel() { releaseEmbeddedTypefaces(); }

VendrilLookAndFeel* VendrilLookAndFeel::getInstance()
{
    // Once the instance exists, calls return here without taking the lock.
    if (auto* instance = sharedInstance.load())
        return instance;

    const juce::ScopedLock lock (instanceLock);
    // The second look at the pointer catches a thread that waited while another one created the
    // instance. The lock can be taken again by the thread that holds it, so the flag is what stops
    // a call made from within the constructor from creating a second instance; that call gets
    // null.
    if (sharedInstance.load() == nullptr && ! instanceBeingCreated)
    {
        instanceBeingCreated = true;
        juce::Desktop::getInstance(); // before the owner, which must go first at shutdown
        sharedInstance = new VendrilLookAndFeel();
        // Nobody keeps this pointer: the base class registers the object, and JUCE deletes it at
        // shutdown.
        new SharedInstanceOwner();
        instanceBeingCreated = false;
    }
    return sharedInstance.load();
}

// The order of the list decides, not the order of the installed names: with Tahoma and Arial
// installed the result is Arial. Case is ignored in the comparison, and the spelling returned is
// the one in this list. An empty result sends getAlertWindowMessageFont to the system's font.
juce::String VendrilLookAndFeel::pickSansSerifFamily (const juce::StringArray& installedTypefaceNames)
{
    for (const auto* preferred : { "Lucida Grande", "Lucida Sans Unicode", "Arial", "Helvetica", "Tahoma" })
        if (installedTypefaceNames.contains (preferred, true))
            return preferred;
    return {};
}

int VendrilLookAndFeel::getDefaultScrollbarWidth() { return 10; }

// Zero leaves out the arrow buttons, so the track takes the whole length of the scroll bar.
int VendrilLookAndFeel::getScrollbarButtonSize (juce::ScrollBar&) { return 0; }

juce::Typeface::Ptr VendrilLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A font made without a family name carries this placeholder name, so it comes out in the
    // embedded bold face whether or not it asks for bold. Fonts that name a family are looked up
    // by JUCE.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return getBoldTypeface();
    return juce::LookAndFeel_V1::getTypefaceForFont (font);
}

// Paints a fixed frame with a rounded inner part on it. The colour passed in is ignored; a lit
// button takes its colour from buttonOnColourId, which lets a caller tint a single button.
void VendrilLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOver,
                                               bool isButtonDown)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();

    g.setColour (buttonFrameColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 5.0f);

    juce::Path inner;
    // The inner part leaves a 3 pixel frame on each side: a 60 x 30 button gets 54 x 24. When
    // pressed it moves by one pixel while the frame stays, which gives the impression of depth.
    inner.addRoundedRectangle (3.0f, 3.0f, width - 6.0f, height - 6.0f, 3.0f);
    if (isButtonDown)
        inner.applyTransform (juce::AffineTransform::translation (1.0f, 1.0f));

    // Held down and toggled on look alike except for the shift. The lower colour is the upper one
    // divided by 1.6: the default panel grey of 38 per channel ends at 23.
    const bool lit = button.getToggleState() || isButtonDown;
    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    auto top = lit ? onColour : buttonTopColour;
    auto bottom = lit ? onColour.darker (0.6f) : buttonBottomColour;
    if (isMouseOver)
    {
        top = top.withMultipliedBrightness (1.1f);
        bottom = bottom.withMultipliedBrightness (1.1f);
    }

    // On a button 30 high the gradient runs from y = 3 to y = 24, and the last three rows of the
    // inner part, down to 27, keep the bottom colour.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 3.0f, bottom, 0.0f, height - 6.0f, false));
    g.fillPath (inner);
    g.setColour (juce::Colours::black);
    g.strokePath (inner, juce::PathStrokeType (isMouseOver ? 2.0f : 1.4f));
}

void VendrilLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    const juce::Font font (getRegularTypeface());
    g.setFont (font.withHeight ((float) button.getHeight() * 0.6f));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // A 100 x 20 button has a font height of 12, so fontHeight is 7, yIndent 4 and cornerSize 10.
    // Each side is then indented by min (7, 2 + 10 / 2) = 7, or by 2 + 10 / 4 = 4 where another
    // button is connected.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (g.getCurrentFont().getHeight() * 0.6f);
    int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    int top = yIndent;
    if (isButtonDown)
    {
        // The left indent grows by what the right one loses, so the text moves with the pressed
        // background but keeps its width and is not fitted anew.
        ++leftIndent;
        ++top;
        --rightIndent;
    }

    g.drawFittedText (button.getButtonText(), leftIndent, top, button.getWidth() - leftIndent - rightIndent,
                      button.getHeight() - yIndent * 2, juce::Justification::centred, 2, 0.7f);
}

void VendrilLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                      bool isEnabled, bool, bool isButtonDown)
{
    juce::Path box;
    // Box and tick are drawn on a grid of 9 x 9 units and scaled to the area: at 18 x 18 a unit is
    // 2 pixels, and the box is 12 x 12, starting 4 pixels down. The two rows left free at the top
    // are for the tick, which reaches above the box.
    box.addRoundedRectangle (0.0f, 2.0f, 6.0f, 6.0f, 1.0f);
    const auto toArea = juce::AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y);

    g.setColour (isEnabled ? Palette::panelColour.withAlpha (isButtonDown ? 0.3f : 0.1f) : juce::Colours::lightgrey.withAlpha (0.1f));
    g.fillPath (box, toArea);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // The transform applies to the points of the path, not to the line width, so the outline stays
    // 0.9 wide at any size.
    g.strokePath (box, juce::PathStrokeType (0.9f), toArea);

    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);
        g.setColour (isEnabled ? juce::Colours::white : juce::Colours::grey);
        g.strokePath (tick, juce::PathStrokeType (2.5f), toArea);
    }
}

void VendrilLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // The background comes before the change of origin, since it already shifts its inner part
    // when pressed; the image then follows by the same pixel.
    drawButtonBackground (g, button, juce::Colours::black, button.isOver(), button.isDown());
    if (button.isDown())
        g.setOrigin (1, 1);

    // The image shrinks to 55 percent with 22.5 percent free on each side, which keeps it centred:
    // one 40 wide starts 9 further in and is 22 wide.
    juce::LookAndFeel_V1::drawImageButton (g, image, imageX + juce::roundToInt (imageW * 0.225f), imageY + juce::roundToInt (imageH * 0.225f),
                                           juce::roundToInt (imageW * 0.55f), juce::roundToInt (imageH * 0.55f), overlayColour,
                                           imageOpacity, button);
}

void VendrilLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    int iconSpaceUsed = 0;
    const int iconWidth = 80;
    // The icon is at most 130 high and shrinks with a low window. Where extra components or more
    // than two buttons need room, the text height limits it as well: 60 of text allows 110.
    int iconSize = juce::jmin (iconWidth + 50, alert.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);
    // The negative offset, a tenth of the size, pushes the icon past the top left corner: one of
    // 130 starts at -13.
    const juce::Rectangle<float> iconArea ((float) (iconSize / -10), (float) (iconSize / -10), (float) iconSize, (float) iconSize);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character = '!';
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(), iconArea.getBottom(), iconArea.getX(),
                              iconArea.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconArea);
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (iconArea.getHeight() * 0.9f, juce::Font::bold), juce::String::charToString (character),
                              iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), juce::Justification::centred, 1);
        // The character joins the same path as the shape. With the even-odd rule set next, the
        // area where both overlap stays empty, so the character appears as a hole; with non-zero
        // winding it could vanish in the filled shape.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.setColour (Palette::highlightBrightColour);
        g.fillPath (icon);
        // The text gives way by a fixed 80 pixels, whatever size the icon came out at; without an
        // icon it keeps its full area.
        iconSpaceUsed = iconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpaceUsed).toFloat());
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

juce::Font VendrilLookAndFeel::getAlertWindowMessageFont()
{
    if (sansSerifFamily.isNotEmpty())
        return juce::Font (sansSerifFamily, 16.0f, juce::Font::plain);

    // JUCE 7 takes no font without a family name: name the system's own sans-serif family, which
    // JUCE's lookup then finds as it would have found it for the empty name.
    const auto system = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain));
    // The real family name matters here: under the placeholder name, getTypefaceForFont would
    // return the embedded bold face for the message. The last choice, a font without a name, is
    // for a system that yields no typeface.
    return system != nullptr ? juce::Font (system->getName(), 16.0f, juce::Font::plain) : juce::Font (16.0f, juce::Font::plain);
}

void VendrilLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // The border takes the text colour, so changing that colour changes the frame of the menu as
    // well.
    g.setColour (findColour (juce::PopupMenu::textColourId));
    g.drawRect (0, 0, width, height);
}

juce::Font VendrilLookAndFeel::getPopupMenuFont() { return juce::Font (16.0f, juce::Font::bold); }

juce::Font VendrilLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    return juce::Font ((float) menuBar.getHeight() * 0.67f, juce::Font::bold);
}

void VendrilLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                          bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Disabled is tested first, so a disabled bar shows no highlight under the mouse. An open menu
    // keeps its item highlighted after the mouse has left it.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    // Font and colour must be set before the call, which takes both from the context.
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    drawFittedTextAsPath (g, itemText, 0.0f, 0.0f, (float) width, (float) height, juce::Justification::centred, 1, 0.7f);
}

void VendrilLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // During editing the label's text editor shows the text, so only the outline is drawn here;
    // otherwise the text would appear twice.
    if (! label.isBeingEdited())
    {
        const auto font = label.getFont();
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // As many lines are allowed as fit whole: a label 40 high with a font of 15 gets two. A
        // label lower than its font still gets one.
        drawFittedTextAsPath (g, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), label.getJustificationType(),
                              juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        // A disabled label that is being edited gets its background but no outline.
        return;
    }

    g.drawRect (label.getLocalBounds());
}

// The caller takes ownership of the button returned. Only the close button is special; the other
// types are left to JUCE.
juce::Button* VendrilLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V1::createDocumentWindowButton (buttonType);

    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.35f);
    cross.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.35f);
    auto* button = new juce::ShapeButton ("close", Palette::highlightDimColour, Palette::highlightColour, Palette::highlightDimColour);
    button->setShape (cross, true, true, true);
    return button;
}

void VendrilLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const int width = header.getWidth();
    const int height = header.getHeight();

    g.fillAll (Palette::panelColour);
    // The upper half stays flat and the lower half fades from dark back to the panel colour. For
    // an odd height the lower part gets the extra row: of 21 rows, 10 are flat and 11 are shaded.
    g.setGradientFill (juce::ColourGradient (Palette::panelColour.darker (0.4f), 0.0f, (float) height / 2.0f, Palette::panelColour, 0.0f,
                                             (float) height - 1.0f, false));
    g.fillRect (0, height / 2, width, height - height / 2);

    g.setColour (headerLineColour);
    g.fillRect (0, height - 1, width, 1);
    // Only visible columns are counted, and each gets a line in its last pixel column. The lines
    // stop one row early because the colour is translucent and would look darker where it crossed
    // the bottom line.
    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).getRight() - 1, 0, 1, height - 1);
}

void VendrilLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int,
                                                int width, int height, bool, bool, int)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    // Four pixels stay free at either side, and a long name is squeezed to 70 percent of its width
    // at most. Mouse state and column flags do not change the drawing.
    g.drawFittedText (columnName, 4, 0, width - 8, height, juce::Justification::centredLeft, 1, 0.7f);
}
