#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A text field with a "..." button that opens a file or folder chooser. A chosen path replaces
    the field's text and is committed as if Return had been pressed in the field, so a binding of
    the field writes it; cancelling changes nothing. The chooser runs asynchronously. */
class FileChooserTextEditor : public juce::Component, private juce::Button::Listener
{
public:
    FileChooserTextEditor();
    ~FileChooserTextEditor() override;

    /** What the chooser shows and lets the user pick: folders, or files to open. */
    void setBrowseOptions (const juce::String& title, const juce::String& filePatterns,
                           const juce::File& initialFile, bool browseForFolders);

    /** The field, for binding and colouring. */
    juce::TextEditor& getTextEditor() noexcept { return textEditor; }
    juce::Button& getChooserButton() noexcept { return button; }

    void resized() override;

    /** Puts a chosen file's full path into the field and commits it; a null file (the user
        cancelled) changes nothing. */
    void chooserFinished (const juce::File& chosen);

protected:
    /** Shows the chooser and later calls back with the chosen file, or a null one. Tests replace
        the dialog here. */
    virtual void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onFinished);

private:
    void buttonClicked (juce::Button* clicked) override;

    bool browseFolders = false;
    juce::String dialogTitle;
    juce::String patterns;
    juce::File initial;
    juce::TextEditor textEditor { "file name text editor" };
    juce::TextButton button { "fileChooserTrigger" };
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserTextEditor)
};
