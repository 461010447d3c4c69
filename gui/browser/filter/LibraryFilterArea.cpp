/*
 * Lays out the filter buttons and the search box, and keeps the box's look in step with the
 * applied search text. The area builds its buttons by name, but they are connected separately
 * through getButton; connect here binds only the search box. A change of the text arrives through
 * parameterChanged, which recolours the box and switches the overlay. The text editor's callbacks
 * cover the case in which an edit ends without a change.
 */
#include "gui/browser/filter/LibraryFilterArea.h"

#include "gui/look/Palette.h"

namespace
{
// In the order of the layout: the top row, then the bottom row (whose last place is the search box).
constexpr const char* buttonNames[] = { "Instrument", "Genre", "Key", "BPM", "Soundbank", "Show All",
                                        "Sample Type", "Folder Type", "Favorites", "Tags" };
} // namespace

LibraryFilterArea::LibraryFilterArea (ScreenShell* screenShell) : juce::Component ("filterArea"), shell (screenShell)
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i] = std::make_unique<LibraryFilterButton> (buttonNames[i], shell);
        addAndMakeVisible (*buttons[i]);
    }

    searchEditor.setMultiLine (false);
    searchEditor.setReturnKeyStartsNewLine (false);
    searchEditor.setReadOnly (false);
    searchEditor.setScrollbarsShown (true);
    searchEditor.setCaretVisible (true);
    searchEditor.setPopupMenuEnabled (true);
    searchEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    searchEditor.setColour (juce::TextEditor::textColourId, Palette::highlightColour);
    searchEditor.setColour (juce::TextEditor::outlineColourId, Palette::highlightDimColour);
    searchEditor.setColour (juce::CaretComponent::caretColourId, Palette::highlightColour);
    searchEditor.setTextToShowWhenEmpty ({}, Palette::highlightColour);
    searchEditor.addListener (this);
    addAndMakeVisible (searchEditor);
    // Added after the editor so that it lies in front of it and receives the presses.
    addAndMakeVisible (searchOverlay);

    // Calls resized, which looks up two buttons by name, so the buttons must exist by now.
    setSize (600, 80);
}

LibraryFilterArea::~LibraryFilterArea()
{
    if (searchParameter != nullptr)
        searchParameter->removeListener (this, false);
    searchEditor.removeListener (this);
}

void LibraryFilterArea::connect (hrbControllableToolbox::ControllableComponentConnector& connector, LibraryFilterOptions& options)
{
    // A second connect must let go of the old parameter before the pointer to it is replaced.
    if (searchParameter != nullptr)
        searchParameter->removeListener (this, false);

    searchParameter = options.getParameter ("Search");
    connector.connect (searchEditor, searchParameter.get(), -1);
    searchParameter->addListener (this, false);
    // Called by hand to show the text that is already set, without waiting for a change.
    parameterChanged (searchParameter);
}

LibraryFilterButton& LibraryFilterArea::getButton (const juce::String& name)
{
    for (auto& button : buttons)
        if (button->getName() == name)
            return *button;

    jassertfalse;
    return *buttons.front();
}

void LibraryFilterArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void LibraryFilterArea::resized()
{
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    const auto r = [] (double value) { return juce::roundToInt (value); };

    // At 600 × 80 the columns start at 0, 101, 202, 302, 403 and 504, the rows at 0 and 45, and a
    // button is 96 × 35.
    const int columns[] = { 0, r (0.1683 * w), r (0.3367 * w), r (0.5033 * w), r (0.6717 * w), r (0.84 * w) };
    const int rows[] = { 0, r (0.5625 * h) };
    const auto buttonWidth = r (0.16 * w);
    const auto buttonHeight = r (0.4375 * h);

    // Six places to a row: "Tags", index 9, lands in column 9 % 6 = 3 of row 9 / 6 = 1.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (columns[i % 6], rows[i / 6], buttonWidth, buttonHeight);

    // The box fills the rest of the bottom row from the "Soundbank" column, one pixel short of
    // the edge and of the row's height so that its outline stays inside.
    const auto& soundbank = getButton ("Soundbank");
    const auto& tags = getButton ("Tags");
    searchEditor.setBounds (soundbank.getX(), tags.getY(), getWidth() - soundbank.getX() - 1, tags.getHeight() - 1);
    // The added pixel gives back the one taken off above: 34 + 1 = 35, so the font is 31.5 high.
    searchEditor.applyFontToAllText (juce::Font ((float) (searchEditor.getHeight() + 1) * 0.9f, juce::Font::plain));
    searchOverlay.setBounds (searchEditor.getBounds().withSize (searchEditor.getWidth() + 1, searchEditor.getHeight() + 1));
}

void LibraryFilterArea::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter != searchParameter)
        return;

    const bool filled = searchParameter->getValue()->getAsString().isNotEmpty();
    searchEditor.setColour (juce::TextEditor::backgroundColourId, filled ? Palette::highlightBrightColour : juce::Colours::black);
    searchEditor.setColour (juce::TextEditor::outlineColourId, filled ? Palette::highlightColour : Palette::highlightDimColour);
    searchOverlay.setVisible (! filled);
}

void LibraryFilterArea::textEditorReturnKeyPressed (juce::TextEditor&)
{
    showOverlayWhenSearchIsEmpty();
}

void LibraryFilterArea::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    showOverlayWhenSearchIsEmpty();
}

void LibraryFilterArea::textEditorFocusLost (juce::TextEditor&)
{
    showOverlayWhenSearchIsEmpty();
}

// A press on the overlay hides it without touching the parameter, so no change would bring it
// back; the end of an edit does.
void LibraryFilterArea::showOverlayWhenSearchIsEmpty()
{
    if (searchParameter != nullptr)
        searchOverlay.setVisible (searchParameter->getValue()->getAsString().isEmpty());
}
