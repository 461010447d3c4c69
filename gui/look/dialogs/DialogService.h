#pragma once

#include "library/database/ProgressTaskRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Every window the screens open to ask, tell or wait: message boxes, OK/cancel questions, file
    choosers, dialog windows, progress tasks and web pages. Nothing here waits for the user: each
    request returns at once and its answer arrives in a callback on the message thread, so the
    code goes on there. Tests put a scripted service in its place. Message thread only. */
class DialogService : public ProgressTaskRunner
{
public:
    using Icon = juce::MessageBoxIconType;

    /** A box with one button; onClosed (may be null) runs when it is dismissed. */
    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& text,
                              std::function<void()> onClosed = nullptr) = 0;

    /** A question with two buttons; the answer is true for the first one, false for the second
        one and for the escape key. */
    virtual void askOkCancel (Icon icon, const juce::String& title, const juce::String& text,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool ok)> onAnswer) = 0;

    struct FileRequest
    {
        juce::String title;
        juce::File folder;
        juce::String patterns;
        bool save = false;
        bool warnAboutOverwriting = false;

        /** Chooses a folder instead of a file (chooseFile only). */
        bool choosesFolder = false;
    };

    /** A file chooser for one file; onChosen gets the file, or a default File when cancelled. */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) = 0;

    /** A file chooser for several files to open; onChosen gets them, none when cancelled. */
    virtual void chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> onChosen) = 0;

    struct DialogRequest
    {
        juce::String title;
        juce::Colour background;
        bool escapeKeyCloses = true;
        bool resizable = false;
        bool resizeCorner = false;

        /** The window is centred on it when given. */
        juce::Component* centreAround = nullptr;

        /** Runs (when given) as the window closes, with the result its modal state ended with:
            0 for the close button and the escape key, or what the content chose with
            exitModalState. The content still exists then. */
        std::function<void (int result)> onClosed;
    };

    /** A dialog window that owns the content and deletes it when it closes. */
    virtual void showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request) = 0;

    /** A question with a text field named fieldName that holds initialText, and the buttons
        "Ok" and "Cancel"; onAnswer gets whether "Ok" was pressed and the field's text. */
    virtual void askText (const juce::String& title, const juce::String& message, const juce::String& fieldName,
                          const juce::String& initialText, std::function<void (bool ok, const juce::String& text)> onAnswer) = 0;

    /** Shows the pop-up menu (below the options' target component, as a button's menu, when they
        name one); onResult gets the chosen item's id, or 0 when the menu was dismissed. Command
        items are performed by their command manager as well. */
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int itemId)> onResult) = 0;

    /** Shows the file in the system's file browser. */
    virtual void revealFile (const juce::File& file) = 0;

    /** Asks the default web browser to open the address; false when it could not be started. */
    virtual bool openUrl (const juce::URL& address) = 0;
};
