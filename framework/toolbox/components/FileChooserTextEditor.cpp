/*
 * Offers two ways to enter a path, typing it or picking it in a dialog, which both end in the same
 * text field. A click on the button leads through launchChooser to chooserFinished, which runs
 * only after the dialog has closed. The browse options are merely stored, so a change takes effect
 * at the next click.
 */
#include "framework/toolbox/components/FileChooserTextEditor.h"

namespace
{
constexpr int initialWidth = 300;
constexpr int initialHeight = 32;

// The button sits at the right edge, inset by 2 pixels, with a gap of 2 pixels to the field.
constexpr int fieldInsetRight = 38;
constexpr int buttonInsetRight = 36;
constexpr int buttonWidth = 34;
constexpr int buttonInsetTop = 2;
constexpr int buttonInsetHeight = 4;
} // namespace

FileChooserTextEditor::FileChooserTextEditor()
{
    button.setButtonText ("...");
    button.addListener (this);

    textEditor.setMultiLine (false, true);
    // Needed for committing: Return must reach the field's listeners instead of inserting a line
    // break.
    textEditor.setReturnKeyStartsNewLine (false);
    textEditor.setReadOnly (false);
    textEditor.setScrollbarsShown (true);
    textEditor.setCaretVisible (true);
    textEditor.setPopupMenuEnabled (true);
    textEditor.setText ({}, false);

    addAndMakeVisible (textEditor);
    addAndMakeVisible (button);
    setSize (initialWidth, initialHeight);
}

FileChooserTextEditor::~FileChooserTextEditor()
{
    button.removeListener (this);
}

void FileChooserTextEditor::setBrowseOptions (const juce::String& title, const juce::String& filePatterns,
                                              const juce::File& initialFile, bool browseForFolders)
{
    dialogTitle = title;
    patterns = filePatterns;
    initial = initialFile;
    browseFolders = browseForFolders;
}

void FileChooserTextEditor::resized()
{
    // At the initial 300 by 32, the field spans x 0 to 262 and the button x 264 to 298, 28 high.
    textEditor.setBounds (0, 0, getWidth() - fieldInsetRight, getHeight());
    button.setBounds (getWidth() - buttonInsetRight, buttonInsetTop, buttonWidth, getHeight() - buttonInsetHeight);
}

void FileChooserTextEditor::buttonClicked (juce::Button* clicked)
{
    if (clicked != &button)
        return;

    // Kept in a member because the dialog outlasts this call; a new click replaces the previous
    // chooser.
    chooser = std::make_unique<juce::FileChooser> (dialogTitle, initial, patterns, true);
    const int chooserFlags = juce::FileBrowserComponent::openMode
                             | (browseFolders ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles);

    // The component may be deleted while the dialog is open, so the callback holds a safe pointer,
    // not a bare this.
    launchChooser (*chooser, chooserFlags, [safeThis = juce::Component::SafePointer<FileChooserTextEditor> (this)] (const juce::File& chosen) {
        if (safeThis != nullptr)
            safeThis->chooserFinished (chosen);
    });
}

void FileChooserTextEditor::launchChooser (juce::FileChooser& fileChooser, int chooserFlags, std::function<void (const juce::File&)> onFinished)
{
    fileChooser.launchAsync (chooserFlags, [onFinished] (const juce::FileChooser& finished) { onFinished (finished.getResult()); });
}

void FileChooserTextEditor::chooserFinished (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    textEditor.setText (chosen.getFullPathName(), true);
    textEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
