#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hrbControllableToolbox
{
/** For hosts that keep keystrokes from text fields inside a plug-in window: a click on the hosted
    field opens an editor of its own as a temporary desktop window exactly over it, holding the
    field's text, all selected. Return commits (the text goes into the field, whose listeners then
    hear a Return), Escape cancels (they hear an Escape), a click elsewhere commits as Return, and
    losing the focus otherwise closes it without committing. The overlay is modal without a modal
    loop: showOverlay returns at once. Message thread only. */
class TextEditorDesktopOverlay : private juce::TextEditor::Listener
{
public:
    /** Hears what the user did in the overlay. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void textEntered (TextEditorDesktopOverlay& overlay, const juce::String& text) = 0;
        virtual void cancelled (TextEditorDesktopOverlay& overlay) = 0;
    };

    /** The overlay's editor: a click outside it while it is modal counts as Return. */
    class TextEditorModal : public juce::TextEditor
    {
    public:
        using TextEditor::TextEditor;
        void inputAttemptWhenModal() override;
    };

    /** Ends the name of every overlay editor, so that walks over a tree can tell them apart. */
    static constexpr const char* nameSuffix = "_TextEditorDesktopOverlay";

    /** The command a text field posts itself when Return or Escape is pressed. */
    static constexpr int returnKeyCommandId = 0x10003002;
    static constexpr int escapeKeyCommandId = 0x10003003;

    /** An overlay for the hosted field, with an editor of the given name (not yet on any parent
        or the desktop). The hosted field stops taking the keyboard focus itself. */
    TextEditorDesktopOverlay (const juce::String& name, juce::TextEditor& hostedEditor);
    ~TextEditorDesktopOverlay() override;

    /** Opens the overlay over the editor with the text. */
    void showOverlay (juce::TextEditor& editor, const juce::String& text);

    bool isOpen() const { return overlayEditor->isCurrentlyModal(); }

    TextEditorModal& getOverlayEditor() noexcept { return *overlayEditor; }
    juce::TextEditor* getHostedEditor() const noexcept { return hosted.getComponent(); }

    /** Whether the running host is one of the family that keeps keystrokes from plug-in windows. */
    static bool isNeededByHost();

private:
    class EditorConnectionListener;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Leaves the modal state, the desktop and the screen, and shows the field again. */
    void close (int result);
    void restoreFocus();

    std::unique_ptr<TextEditorModal> overlayEditor;
    juce::Component::SafePointer<juce::TextEditor> target;
    juce::Component::SafePointer<juce::TextEditor> hosted;
    std::unique_ptr<EditorConnectionListener> connectionListener;
    juce::Component::SafePointer<juce::Component> previouslyFocused;
    juce::Component::SafePointer<juce::Component> previousTopLevel;

    JUCE_DECLARE_NON_COPYABLE (TextEditorDesktopOverlay)
};
} // namespace hrbControllableToolbox
