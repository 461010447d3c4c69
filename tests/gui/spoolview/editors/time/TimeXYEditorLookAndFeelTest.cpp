/*
 * Checks how a look-and-feel lays out, filters and paints two stock JUCE widgets. The base fixture
 * puts the look on a widget of a given size; one derived fixture holds an editable combo box, the
 * other a toggling text button. For the box, the tests examine the label inside it: its bounds,
 * its font and what its editor accepts. For the button, they render a snapshot in each toggle
 * state and compare pixels with the palette.
 */
#include "gui/spoolview/editors/time/TimeXYEditorLookAndFeel.h"

#include "gui/look/Palette.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::caseName;
using vendril::test::operator<<;

/** A component of the test's in the time editor's look, at the given size. */
template <typename Widget>
class InTimeLook : public ::testing::Test
{
protected:
    InTimeLook (int widgetWidth, int widgetHeight)
    {
        widget.setLookAndFeel (&look);
        widget.setBounds (0, 0, widgetWidth, widgetHeight);
    }

    // JUCE requires that a look-and-feel is no longer in use when it is deleted, so the widget
    // lets go of it first.
    ~InTimeLook() override { widget.setLookAndFeel (nullptr); }

    TimeXYEditorLookAndFeel look;
    Widget widget;
};

/** An editable combo box 120 × 20. */
class TimeBox : public InTimeLook<juce::ComboBox>
{
protected:
    TimeBox() : InTimeLook (120, 20) { box.setEditableText (true); }

    // Finds the label among the box's children by its type. It throws when there is none, which
    // GoogleTest reports as a failure of the running test, so callers need no null check.
    juce::Label& textBox() const
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::logic_error ("the combo box has no text box");
    }

    juce::ComboBox& box = widget;
};

// Both sizes fit the same rule: the label is width - height + 3 wide, 120 - 20 + 3 = 103 and 200 -
// 40 + 3 = 163, and 2 less than the box in height. The font is 0.6 of the box's height, 12 of 20
// and 24 of 40, and has to follow a resize.
TEST_F (TimeBox, TextBoxLeavesTheArrowSquareAndScalesItsFont)
{
    auto& label = textBox();
    EXPECT_NE (dynamic_cast<TimeXYEditorLookAndFeel::RestrictedLabel*> (&label), nullptr);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 103, 18));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);

    box.setBounds (0, 0, 200, 40);
    EXPECT_EQ (textBox().getBounds(), juce::Rectangle<int> (1, 1, 163, 38));
    EXPECT_FLOAT_EQ (textBox().getFont().getHeight(), 24.0f);
}

struct TypedCase
{
    const char* name;
    const char* typed;
    const char* kept;
};

// TimeBox is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TypedIntoTheBox : public TimeBox, public ::testing::WithParamInterface<TypedCase>
{
};

/** What a user types into the box's text field: only a number's characters, at most 20. */
TEST_P (TypedIntoTheBox, KeepsOnlyANumbersCharacters)
{
    auto& label = textBox();
    // The text editor exists only while the label is being edited, so it has to be opened before
    // it can be fetched.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret (GetParam().typed);
    EXPECT_EQ (editor->getText(), juce::String (GetParam().kept));
    // Passing true discards the typed text instead of taking it over into the label.
    label.hideEditor (true);
}

// The minus sign, the comma, the letters and the space all go, which leaves 153 of the second
// text. The third has 24 characters and loses its last four.
INSTANTIATE_TEST_SUITE_P (Table, TypedIntoTheBox,
                          ::testing::Values (TypedCase { "Number", "0.6667", "0.6667" }, TypedCase { "LettersAndSignsDropped", "-1,5x bpm3", "153" },
                                             TypedCase { "TwentyCharactersAtMost", "1234567890.1234567890123", "1234567890.123456789" }),
                          caseName<TypedCase>);

//==================================================================================================

/** The "Sync" switch 100 × 30. */
class SyncSwitch : public InTimeLook<juce::TextButton>
{
protected:
    SyncSwitch() : InTimeLook (100, 30)
    {
        button.setButtonText ("Sync");
        button.setClickingTogglesState (true);
    }

    /** How many pixels inside the outline have exactly this colour: the text's solid cores have
        its colour, a few pixels of its smoothed edges may hit the other text colour by chance. */
    int interiorPixels (const juce::Image& image, juce::Colour colour) const
    {
        int count = 0;
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;
        return count;
    }

    juce::TextButton& button = widget;
};

// The pixel at (0, 15) lies on the outline, which keeps its colour in both states; the one at (4,
// 4) shows the fill near the corner, clear of the centred text. The text colour must outnumber the
// other one clearly: even with no stray pixels, more than 10 × 2 = 20 are needed, so a button
// without text fails.
TEST_F (SyncSwitch, IsLitWhileOffAndDarkWhileOn)
{
    const auto tint = juce::Colours::black.overlaidWith (Palette::highlightBrightColour);

    const auto off = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (off.getPixelAt (0, 15), Palette::highlightColour);
    EXPECT_EQ (off.getPixelAt (4, 4), tint);
    EXPECT_GT (interiorPixels (off, Palette::highlightColour), 10 * (interiorPixels (off, Palette::highlightDimColour) + 2));

    // The state is set without a notification, since only the painting is under test.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (on.getPixelAt (0, 15), Palette::highlightColour);
    EXPECT_EQ (on.getPixelAt (4, 4), juce::Colour (juce::Colours::black));
    EXPECT_GT (interiorPixels (on, Palette::highlightDimColour), 10 * (interiorPixels (on, Palette::highlightColour) + 2));
}
} // namespace
