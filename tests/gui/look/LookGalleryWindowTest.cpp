#include "gui/look/ImageButtonLookAndFeel.h"
#include "gui/look/Palette.h"
#include "tests/gui/support/ButtonProbes.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::innerGradientAt;
using vendril::test::InProcessProduct;
using vendril::test::keepScreenshot;
using vendril::test::near;
using vendril::test::ScopedHome;

/** Widgets of every kind the look draws, in one window: text buttons off, on and held down, a
    tick box, a combo box, a label, a table header, an alert box, and a slider in the image-button
    look bound to the engine's master volume in decibels. */
struct Gallery : juce::Component
{
    Gallery()
    {
        for (auto* button : { &off, &on, &down })
            addAndMakeVisible (button);
        on.setToggleState (true, juce::dontSendNotification);
        down.setState (juce::Button::buttonDown);
        combo.addItemList ({ "Slices", "Pitch", "Filter" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        header.addColumn ("Name", 1, 150);
        header.addColumn ("Tempo", 2, 100);
        alert.addButton ("OK", 1);
        area.setSize (500, 186);
        slider.setLookAndFeel (&sliderLook);
        slider.setName ("gain");
        for (juce::Component* child : { (juce::Component*) &tick, (juce::Component*) &combo, (juce::Component*) &label,
                                        (juce::Component*) &header, (juce::Component*) &alert, (juce::Component*) &slider })
            addAndMakeVisible (child);

        off.setBounds (10, 10, 100, 32);
        on.setBounds (120, 10, 100, 32);
        down.setBounds (230, 10, 100, 32);
        tick.setBounds (340, 10, 100, 32);
        combo.setBounds (10, 60, 200, 28);
        label.setBounds (230, 60, 250, 28);
        header.setBounds (10, 100, 470, 28);
        slider.setBounds (10, 140, 470, 36);
        alert.setBounds (10, 190, 470, 150);
        setSize (490, 350);
    }

    ~Gallery() override { slider.setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::backgroundColour); }

    juce::TextButton off { "Off" }, on { "On" }, down { "Down" };
    juce::ToggleButton tick { "Tick" };
    juce::ComboBox combo;
    juce::Label label { "label", "A label drawn as outlines" };
    juce::TableHeaderComponent header;
    juce::AlertWindow alert { "Alert", "An alert box in the look", juce::MessageBoxIconType::WarningIcon };
    juce::Component area;
    ImageButtonLookAndFeel sliderLook { area };
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
};

/** The popup menu's window: a desktop window that is neither of the given ones. */
juce::Component* findPopupWindow (std::initializer_list<const juce::Component*> known)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isShowing() && std::find (known.begin(), known.end(), window) == known.end())
            return window;
    return nullptr;
}

// The product's editor opens in the look at its start-up width; a gallery of widgets in the look
// is kept as a screenshot and probed, and a drag of its slider through the window changes the
// engine's master volume.
TEST (LookGallery, WidgetsDrawInTheLookAndTheSliderDrivesTheEngine)
{
    ScopedHome home;
    InProcessProduct product ([] { return std::make_unique<vendril::test::ScriptedDialogService>(); });
    // The first start asks for the introduction once the editor shows: "No".
    dynamic_cast<vendril::test::ScriptedDialogService&> (product.getGui().getDialogService()).script (false);
    auto& editor = product.openEditor();
    EXPECT_EQ (editor.getWidth(), 525);
    const auto window = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (window.getPixelAt (1, window.getHeight() / 2).getARGB(), Palette::backgroundColour.getARGB());

    auto& instance = product.getProcessor().getPlayerInstance();
    auto& dispatcher = instance.getEngine().getDispatcher();
    auto* gainDb = dispatcher.getParameter ("master.gainDb");
    auto* gain = dispatcher.getParameter ("master.gain");
    auto* clipping = dispatcher.getParameter ("master.clipping");
    ASSERT_NE (gainDb, nullptr);
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (clipping, nullptr);
    clipping->getValue()->setFromBool (true);

    Gallery gallery;
    gallery.sliderLook.setThumbParameter (clipping);
    auto connector = product.getGui().makeComponentConnector (instance);
    connector->connect (gallery.slider, gainDb, -1); // the value itself, not a list entry
    gallery.setTopLeftPosition (600, 20);
    gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gallery.setVisible (true);
    gallery.combo.showPopup();
    ASSERT_TRUE (vendril::test::pumpMessagesUntil ([&] { return findPopupWindow ({ &editor, &gallery }) != nullptr; }));
    auto* popup = findPopupWindow ({ &editor, &gallery });

    const auto shot = gallery.createComponentSnapshot (gallery.getLocalBounds());
    const auto popupShot = popup->createComponentSnapshot (popup->getLocalBounds());
    keepScreenshot (shot, "look-gallery");
    keepScreenshot (popupShot, "look-gallery-popup");

    // The button that is on shows the panel colour at the top of its inner gradient.
    const auto on = gallery.on.getBounds();
    EXPECT_TRUE (near (shot.getPixelAt (on.getCentreX(), on.getY() + 6),
                       innerGradientAt (Palette::panelColour, Palette::panelColour.darker (0.6f), on.getHeight(), 6)));
    // The popup is black inside a one-pixel frame in the menu text colour.
    EXPECT_TRUE (near (popupShot.getPixelAt (0, popupShot.getHeight() / 2), Palette::greyTextColour));
    EXPECT_TRUE (near (popupShot.getPixelAt (2, popupShot.getHeight() - 3), juce::Colours::black));
    // The thumb is orange while the engine's clip flag is on.
    const auto thumb = gallery.slider.getBounds().getTopLeft()
                       + juce::Point<int> ((int) gallery.slider.getPositionOfValue (gallery.slider.getValue()), gallery.slider.getHeight() / 2);
    const auto thumbColour = shot.getPixelAt (thumb.x, thumb.y);
    EXPECT_GT (thumbColour.getRed(), 150) << thumbColour.toDisplayString (true);
    EXPECT_LT (thumbColour.getBlue(), 40) << thumbColour.toDisplayString (true);

    gallery.combo.hidePopup();
    const double before = gainDb->getValue()->getAsDouble();
    const int from = (int) gallery.slider.getPositionOfValue (gallery.slider.getValue());
    const int to = from > gallery.slider.getWidth() / 2 ? from - 120 : from + 120;
    vendril::test::dragThroughPeer (gallery.slider, { from, gallery.slider.getHeight() / 2 }, { to, gallery.slider.getHeight() / 2 });
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return gainDb->getValue()->getAsDouble() != before; }));
    EXPECT_NEAR (gainDb->getValue()->getAsDouble(), gallery.slider.getValue(), 1e-4);
    // The decibels reach the gain stage as its linear factor.
    EXPECT_NEAR (gain->getValue()->getAsDouble(), std::pow (10.0, gallery.slider.getValue() / 20.0), 1e-6);

    connector->disconnectAll();
}
} // namespace
