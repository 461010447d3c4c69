/*
 * Checks the browser's filter area from three sides: where its children sit at a fixed size, how
 * its buttons and search box exchange state with the filter options, and which colours and menu
 * sizes the look produces. The connected tests share a fixture that binds one area to its own
 * options object. A filter set on the options shows on the buttons through the message loop, so
 * the tests pump messages before they read a button. The search runs the other way: typed text
 * reaches the options after return is pressed.
 */
#include "gui/browser/filter/LibraryFilterArea.h"
#include "gui/look/Palette.h"
#include "tests/gui/support/ButtonProbes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

struct PlacedChild
{
    const char* name;
    juce::Rectangle<int> bounds;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the child's name for a
// failed case instead of the raw bytes of the struct.
void PrintTo (const PlacedChild& child, std::ostream* out) { *out << child.name; }

class FilterAreaLayout : public ::testing::TestWithParam<PlacedChild>
{
};

TEST_P (FilterAreaLayout, At600By80)
{
    LibraryFilterArea area;
    area.setSize (600, 80);
    const juce::String name = GetParam().name;
    // The casts give the three branches one common type, which the conditional operator needs to
    // yield a reference. A name other than the two search children is looked up as a button.
    auto& child = name == "searchEditor" ? (juce::Component&) area.getSearchEditor()
                  : name == "overlay"    ? (juce::Component&) area.getSearchOverlay()
                                         : (juce::Component&) area.getButton (name);
    EXPECT_EQ (child.getBounds(), GetParam().bounds);
}

// Six columns of 96 pixels span 600, so they step by (600 - 96) / 5 = 100.8, rounded: 0, 101, 202,
// 302, 403, 504. The second row starts at 45 and ends at 45 + 35 = 80. The overlay reaches the
// right edge at 403 + 197 = 600, and the editor below it is one pixel smaller both ways.
INSTANTIATE_TEST_SUITE_P (Children, FilterAreaLayout,
                          ::testing::Values (PlacedChild { "Instrument", { 0, 0, 96, 35 } }, PlacedChild { "Genre", { 101, 0, 96, 35 } },
                                             PlacedChild { "Key", { 202, 0, 96, 35 } }, PlacedChild { "BPM", { 302, 0, 96, 35 } },
                                             PlacedChild { "Soundbank", { 403, 0, 96, 35 } }, PlacedChild { "Show All", { 504, 0, 96, 35 } },
                                             PlacedChild { "Sample Type", { 0, 45, 96, 35 } }, PlacedChild { "Folder Type", { 101, 45, 96, 35 } },
                                             PlacedChild { "Favorites", { 202, 45, 96, 35 } }, PlacedChild { "Tags", { 302, 45, 96, 35 } },
                                             PlacedChild { "searchEditor", { 403, 45, 196, 34 } }, PlacedChild { "overlay", { 403, 45, 197, 35 } }));

/** A filter area bound to its own filter options with the framework's connector, as the
    screens' connector binds it. */
class ConnectedFilterArea : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area.setSize (600, 80);
        // The buttons bind themselves to the options one by one; the cast skips children of other
        // types, such as the search editor. The area's own connection follows through the
        // connector.
        for (auto* child : area.getChildren())
            if (auto* button = dynamic_cast<LibraryFilterButton*> (child))
                button->connect (*options);
        area.connect (*connector, *options);
    }

    // Disconnects while the area, the connector and the options are all still alive, since the
    // members are destroyed only after this returns.
    void TearDown() override { connector->disconnectAll(); }

    juce::String searchText() const { return options->getParameter ("Search")->getValue()->getAsString(); }

    // Takes a point in the child's coordinates but renders the whole area, so the pixel also
    // contains what the area paints behind the child.
    juce::Colour pixelOf (juce::Component& child, juce::Point<int> at)
    {
        const auto inArea = area.getLocalPoint (&child, at);
        return area.createComponentSnapshot (area.getLocalBounds()).getPixelAt (inArea.x, inArea.y);
    }

    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector =
        new hrbControllableToolbox::ControllableComponentConnector();
    LibraryFilterArea area;
};

TEST (FilterButton, ReadsParamNotFoundUntilConnected)
{
    LibraryFilterArea area;
    EXPECT_EQ (area.getButton ("Favorites").getButtonText(), "PARAM NOT FOUND");
    EXPECT_EQ (area.getSearchOverlay().getButtonText(), "PARAM NOT FOUND");
}

TEST_F (ConnectedFilterArea, ButtonsFollowTheActiveFiltersAndShowTheChosenValue)
{
    auto& favorites = area.getButton ("Favorites");
    auto& bpm = area.getButton ("BPM");
    EXPECT_EQ (favorites.getButtonText(), "Favorites");
    EXPECT_EQ (area.getSearchOverlay().getButtonText(), "Search");

    // Filter values count from 0, so value 2 of the favorites reads "3 stars". BPM at value 0
    // turns its button on too, yet that button keeps its own name.
    options->setFilter ("Favorites", 2);
    options->setFilter ("BPM", 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return favorites.getToggleState(); }));
    EXPECT_EQ (favorites.getButtonText(), "3 stars");
    EXPECT_TRUE (bpm.getToggleState());
    EXPECT_EQ (bpm.getButtonText(), "BPM");
    EXPECT_FALSE (area.getButton ("Key").getToggleState());

    // The value -1 switches one filter off and brings the button's name back; the BPM filter must
    // stay active.
    options->setFilter ("Favorites", -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! favorites.getToggleState(); }));
    EXPECT_EQ (favorites.getButtonText(), "Favorites");
    EXPECT_TRUE (bpm.getToggleState());
}

TEST_F (ConnectedFilterArea, ShowAllTurnsEveryButtonOffAndEmptiesTheSearch)
{
    options->setFilter ("Tags", 0);
    options->setFilter ("Sample Type", 1);
    area.getSearchEditor().setText ("bass");
    area.getSearchEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Waits until the search and the tags have really taken effect, otherwise Show All would have
    // nothing to clear and the checks below would prove little.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return options->isFilterActive ("Search") && area.getButton ("Tags").getToggleState(); }));

    area.getButton ("Show All").triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return area.getSearchOverlay().isVisible(); }));
    // Walks the children instead of a list of names, so a filter button added later is checked as
    // well.
    for (auto* child : area.getChildren())
    {
        if (auto* button = dynamic_cast<LibraryFilterButton*> (child))
        {
            EXPECT_FALSE (button->getToggleState()) << button->getName();
        }
    }
    EXPECT_EQ (area.getButton ("Sample Type").getButtonText(), "Sample Type");
    EXPECT_EQ (area.getSearchEditor().getText(), "");
    EXPECT_TRUE (options->getActiveFilterNames().isEmpty());
}

TEST_F (ConnectedFilterArea, SearchAppliesOnReturnNotPerKeystroke)
{
    auto& editor = area.getSearchEditor();
    EXPECT_TRUE (area.getSearchOverlay().isVisible());
    editor.insertTextAtCaret ("syn");
    // Gives a posted text change time to arrive, so that the empty search text below means typing
    // was not applied rather than not yet delivered.
    pumpPendingMessages (60);
    EXPECT_EQ (searchText(), "");
    EXPECT_FALSE (options->isFilterActive ("Search"));

    // The editor tells its listeners through a posted message.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return searchText() == "syn"; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return options->isFilterActive ("Search"); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! area.getSearchOverlay().isVisible(); }));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), Palette::highlightBrightColour);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), Palette::highlightColour);

    // Escape after more typing puts the applied text back.
    editor.insertTextAtCaret ("th");
    // The editor holds "synth" at this point; escape drops the unapplied "th" and leaves "syn".
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getText() == "syn"; }));
    EXPECT_EQ (searchText(), "syn");
}

TEST_F (ConnectedFilterArea, AnEmptiedSearchShowsTheOverlayAgain)
{
    auto& editor = area.getSearchEditor();
    editor.setText ("syn");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! area.getSearchOverlay().isVisible(); }));

    // Applying an empty text is what ends the search: the filter goes inactive, the overlay
    // returns and the editor gets its idle colours back.
    editor.setText ({});
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return area.getSearchOverlay().isVisible(); }));
    EXPECT_FALSE (options->isFilterActive ("Search"));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), Palette::highlightDimColour);
}

TEST_F (ConnectedFilterArea, AnActiveButtonIsFilledAndFramedInOrangeAnInactiveOneFramedDim)
{
    options->setFilter ("Favorites", 2);
    auto& favorites = area.getButton ("Favorites");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return favorites.getToggleState(); }));

    // The blend over black takes the palette colour's alpha into account, so the expected value
    // matches a snapshot even if that colour is translucent.
    const auto fill = juce::Colours::black.overlaidWith (Palette::highlightBrightColour);
    // The point { 3, 3 } lies in the fill, clear of the frame. Row 17 is the middle of the 35
    // pixel height, where x = 0 hits the left frame line. Of the 96 columns, 94 carries the right
    // line and 95 stays black.
    EXPECT_TRUE (near (pixelOf (favorites, { 3, 3 }), fill));
    EXPECT_TRUE (near (pixelOf (favorites, { 0, 17 }), Palette::highlightColour));
    EXPECT_TRUE (near (pixelOf (favorites, { 94, 17 }), Palette::highlightColour)) << "outline one pixel inside the right edge";
    EXPECT_TRUE (near (pixelOf (favorites, { 95, 17 }), juce::Colours::black));

    auto& key = area.getButton ("Key");
    EXPECT_TRUE (near (pixelOf (key, { 3, 3 }), juce::Colours::black));
    EXPECT_TRUE (near (pixelOf (key, { 0, 17 }), Palette::highlightDimColour));
}

TEST (FilterButtonLook, MenuFontAndItemsFollowTheButton)
{
    juce::TextButton button ("BPM");
    button.setSize (96, 35);
    FilterButtonLookAndFeel look (button);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 35.0f * 0.87f);
    EXPECT_TRUE (look.getPopupMenuFont().isBold());

    int width = 0, height = 0;
    look.getIdealPopupMenuItemSize ("3 stars", false, 20, width, height);
    // The item is five pixels narrower than the button, 96 - 5 = 91, and takes the button's height
    // of 35 instead of the standard 20 passed in.
    EXPECT_EQ (width, 91);
    EXPECT_EQ (height, 35);
}
} // namespace
