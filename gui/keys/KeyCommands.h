#pragma once

#include "gui/keys/LoopActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ScreenShell;
class TwinKeyboardComponent;
class VendrilPlayerInstance;

/** The commands of the twin keyboard's keys: clearing keys, exporting their samples, showing a
    key's sample in the browser, and copying one key's settings onto others. They act on the
    keyboard's selection in its order; where a command names one key it takes the first selected
    one, slot 0 when nothing is selected. Every command that changes keys is one transaction of
    the instance's undo manager. Message thread. */
class KeyCommands
{
public:
    enum CommandIds
    {
        clearSelectedKeys = 10010,
        clearKeyboardRow = 10011,
        clearAllKeys = 10012,
        exportOriginal = 10020,
        exportModified = 10021,
        sampleInBrowser = 10030,
        copySettings = 10040,
        pasteSettings = 10041
    };

    /** The shell (null: none) shows the exports' progress and the sample in the browser. */
    KeyCommands (TwinKeyboardComponent& owner, ScreenShell* screenShell) : keyboard (owner), shell (screenShell) {}

    /** Every command, in the order the keyboard lists them. */
    static void getAllCommands (juce::Array<juce::CommandID>& commands);

    /** Name, description and whether the command can run now: "Sample in Browser" and "Copy
        Settings" need a single selected key, "Paste Settings" settings copied before. No category,
        no default key. */
    void getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result) const;

    /** Runs the command on the instance the keyboard is connected to; false for a command that is
        none of these or before the keyboard is connected. The exports run as progress tasks of the
        shell's dialog service (false without a shell) and return at once. */
    bool perform (juce::CommandID command);

    bool hasCopiedSettings() const noexcept { return copiedSettings != nullptr; }

private:
    int firstSelectedKey() const;

    /** "Lower" or "Upper", by the row of the first selected key. */
    juce::String rowOfFirstSelectedKey() const;

    /** Clears the keys as one transaction of that name, then the selection. */
    void clearKeys (const juce::String& transaction, const juce::Array<int>& keyIndexes);

    TwinKeyboardComponent& keyboard;
    ScreenShell* const shell;
    SharedXmlDocument::Ptr copiedSettings;
};
