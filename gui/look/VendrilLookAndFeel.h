#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of every screen: JUCE's first look-and-feel with the palette's colours, the embedded
    typefaces for fonts of the default family and its own drawing of buttons, tick boxes, labels,
    menus, alert boxes, table headers and thin scroll bars without arrows. One shared instance is
    JUCE's default look-and-feel; subclasses refine it for single areas. Destroying any instance
    releases the shared embedded typefaces (they load again on their next use). */
class VendrilLookAndFeel : public juce::LookAndFeel_V1
{
public:
    VendrilLookAndFeel();
    ~VendrilLookAndFeel() override;

    /** The shared instance, made on first use. It lives until JUCE shuts down (DeletedAtShutdown),
        where it stops being the default look-and-feel and is deleted; the next call after that
        makes a new one. Null only for a call made while the instance is being constructed. */
    static VendrilLookAndFeel* getInstance();

    /** Of the sans-serif families this look prefers, the first of the installed names (compared
        without regard to case), written as in the list of preferences; empty when none is installed. */
    static juce::String pickSansSerifFamily (const juce::StringArray& installedTypefaceNames);

    /** pickSansSerifFamily over the installed typefaces: the family of the alert message font, which
        takes the system's default sans-serif family when this is empty. */
    const juce::String& getSansSerifFamily() const noexcept { return sansSerifFamily; }

    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isMouseOver,
                               bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool isMouseOver, bool isButtonDown) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

private:
    juce::String sansSerifFamily;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilLookAndFeel)
};
