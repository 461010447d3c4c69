/*
 * Moves the editing of a text field into a separate desktop window and hands the outcome back. A
 * click reaches EditorConnectionListener, which calls showOverlay; the overlay editor's own
 * Return, Escape and focus events then come back to the outer class, which reports the result
 * through the same listener and calls close. Focus returns separately, in the callback that runs
 * when the modal state ends. Safe pointers guard the field and the earlier focus owner, as either
 * may be deleted while the overlay is open.
 */
#include "framework/toolbox/components/TextEditorDesktopOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hrbControllableToolbox
{
/** Passes the overlay's outcome to the hosted field, and opens the overlay on a click into it. */
class TextEditorDesktopOverlay::EditorConnectionListener final : public Listener, public juce::MouseListener
{
public:
    EditorConnectionListener (TextEditorDesktopOverlay& owner, juce::TextEditor& editor) : overlay (owner), hosted (&editor) {}

    void textEntered (TextEditorDesktopOverlay&, const juce::String& text) override
    {
        if (hosted == nullptr)
            return;

        // The text goes in before the Return is posted, so listeners that react to the Return read
        // the new text.
        hosted->setText (text, true);
        hosted->postCommandMessage (returnKeyCommandId);
    }

    void cancelled (TextEditorDesktopOverlay&) override
    {
        // The field's text needs no restoring, since edits in the overlay reach it only through
        // textEntered.
        if (hosted != nullptr)
            hosted->postCommandMessage (escapeKeyCommandId);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (hosted != nullptr && hosted->isEnabled() && ! hosted->isReadOnly())
            overlay.showOverlay (*hosted, hosted->getText());
    }

private:
    TextEditorDesktopOverlay& overlay;
    juce::Component::SafePointer<juce::TextEditor> hosted;
};

void TextEditorDesktopOverlay::TextEditorModal::inputAttemptWhenModal()
{
    // The command is delivered after this method returns. Committing still works then, because the
    // text stays in the overlay editor and close skips the modal state that has already ended.
    postCommandMessage (returnKeyCommandId);
    exitModalState (0);
}

TextEditorDesktopOverlay::TextEditorDesktopOverlay (const juce::String& name, juce::TextEditor& hostedEditor)
    : overlayEditor (std::make_unique<TextEditorModal> (name)),
      hosted (&hostedEditor),
      connectionListener (std::make_unique<EditorConnectionListener> (*this, hostedEditor))
{
    overlayEditor->addListener (this);
    overlayEditor->setSelectAllWhenFocused (true);
    // True includes nested components: a text editor's clicks land on its inner content component,
    // not on the editor itself.
    hostedEditor.addMouseListener (connectionListener.get(), true);
    hostedEditor.setSelectAllWhenFocused (false);
    hostedEditor.setWantsKeyboardFocus (false);
}

TextEditorDesktopOverlay::~TextEditorDesktopOverlay()
{
    if (hosted != nullptr)
        hosted->removeMouseListener (connectionListener.get());

    // Comes before close, so that a focus loss caused by closing is not reported to an object
    // being destroyed.
    overlayEditor->removeListener (this);
    close (0);
}

bool TextEditorDesktopOverlay::isNeededByHost()
{
    return juce::PluginHostType().isAbletonLive();
}

void TextEditorDesktopOverlay::showOverlay (juce::TextEditor& editor, const juce::String& text)
{
    target = &editor;
    editor.setVisible (false);

    // On the desktop the overlay has no parent to inherit from, so look-and-feel, font and colours
    // are copied from the field, including those the field itself inherits.
    overlayEditor->setLookAndFeel (&editor.getLookAndFeel());
    overlayEditor->applyFontToAllText (editor.getFont());

    for (const int colourId : { juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId,
                                juce::TextEditor::highlightColourId, juce::TextEditor::highlightedTextColourId,
                                juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                                juce::TextEditor::shadowColourId })
        overlayEditor->setColour (colourId, editor.findColour (colourId, true));

    // Must be read before the overlay takes the focus, or restoreFocus would return it to the
    // overlay.
    previouslyFocused = juce::Component::getCurrentlyFocusedComponent();
    previousTopLevel = previouslyFocused != nullptr ? previouslyFocused->getTopLevelComponent() : nullptr;

    overlayEditor->setWantsKeyboardFocus (true);
    overlayEditor->setAlwaysOnTop (true);
    overlayEditor->setText (text, true);
    overlayEditor->selectAll();

    // On the desktop, bounds are screen coordinates.
    overlayEditor->setVisible (true);
    overlayEditor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    overlayEditor->setBounds (editor.getScreenBounds());
    // Neither takes the focus nor deletes the editor on dismissal, as the unique_ptr owns it. The
    // callback arrives asynchronously, possibly after this object is gone; the editor dies with
    // it, so a null safeEditor means that this must not be touched.
    overlayEditor->enterModalState (false, juce::ModalCallbackFunction::create ([safeEditor = juce::Component::SafePointer<juce::Component> (overlayEditor.get()), this] (int) {
                                        if (safeEditor != nullptr)
                                            restoreFocus();
                                    }),
                                    false);
    overlayEditor->grabKeyboardFocus();
}

void TextEditorDesktopOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    connectionListener->textEntered (*this, overlayEditor->getText());
    close (1);
}

void TextEditorDesktopOverlay::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    connectionListener->cancelled (*this);
    close (0);
}

void TextEditorDesktopOverlay::textEditorFocusLost (juce::TextEditor&)
{
    close (0);

    if (hosted != nullptr)
        hosted->setHighlightedRegion ({});
}

// Can be called repeatedly or before any opening: each step checks its state or is harmless to
// repeat, and a null target is skipped. This matters because closing can itself cause a focus loss
// that leads back here.
void TextEditorDesktopOverlay::close (int result)
{
    if (overlayEditor->isCurrentlyModal (false))
        overlayEditor->exitModalState (result);

    if (overlayEditor->isOnDesktop())
        overlayEditor->removeFromDesktop();

    overlayEditor->setVisible (false);

    if (target != nullptr)
        target->setVisible (true);
}

void TextEditorDesktopOverlay::restoreFocus()
{
    // The window comes first, since bringing it to the front can move the focus; the exact
    // component then takes it back.
    if (previousTopLevel != nullptr)
        previousTopLevel->toFront (true);

    if (previouslyFocused != nullptr)
        previouslyFocused->grabKeyboardFocus();
}
} // namespace hrbControllableToolbox
