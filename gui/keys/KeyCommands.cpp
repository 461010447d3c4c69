/*
 * Describes and runs the commands that act on the keyboard's selected keys. getCommandInfo()
 * supplies the texts and enabled states, while perform() fetches the instance from the keyboard at
 * each call and checks for itself what a command needs. Clearing and pasting go through the undo
 * manager as one action per key within a single transaction; the exports are handed to tasks. The
 * copied settings live in this object and link a copy command to later paste commands.
 */
#include "gui/keys/KeyCommands.h"

#include "gui/api/ScreenShell.h"
#include "gui/keys/TwinKeyboardComponent.h"
#include "gui/keys/export/ExportOriginalSampleTask.h"
#include "gui/keys/export/ExportRenderedSampleTask.h"
#include "player/instance/VendrilPlayerInstance.h"

namespace
{
// The slots are numbered through both rows: those below keysPerRow form the lower row, the rest
// the upper one.
constexpr int keysPerRow = TwinKeyboardComponent::numKeys / 2;
} // namespace

void KeyCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ clearSelectedKeys, clearKeyboardRow, clearAllKeys, exportModified, exportOriginal, sampleInBrowser, copySettings,
                         pasteSettings });
}

void KeyCommands::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result) const
{
    // An empty selection counts as single too, because firstSelectedKey() then falls back to slot
    // 0.
    const bool singleKey = keyboard.getSelectedKeys().size() <= 1;

    switch (command)
    {
        case clearSelectedKeys:
            result.setInfo ("Clear Selected Keys", "Unload sample from the selected key(s) and reset all parameters", {}, 0);
            break;
        case clearKeyboardRow:
            // The name depends on the selection, so the info has to be fetched again after the
            // selection changes to show the right row.
            result.setInfo ("Clear " + rowOfFirstSelectedKey() + " Keyboard", "Unload all samples from the lower or upper keyboard", {}, 0);
            break;
        case clearAllKeys:
            result.setInfo ("Clear All", "Unload all samples from the keyboard", {}, 0);
            break;
        case exportOriginal:
            result.setInfo ("Export Original", "Export the original samples from the soundbank (not stretched or modified in any way)", {}, 0);
            break;
        case exportModified:
            result.setInfo ("Export Modified", "Export the sample with loop range and all parameters applied", {}, 0);
            break;
        case sampleInBrowser:
            result.setInfo ("Sample in Browser", "Reveals the location of this sample in the library", {}, 0);
            result.setActive (singleKey);
            break;
        case copySettings:
            result.setInfo ("Copy Settings", "Copies parameter values of the selected key", {}, 0);
            result.setActive (singleKey);
            break;
        case pasteSettings:
            result.setInfo ("Paste Settings", "Applies the previously copied parameters to all selected keys", {}, 0);
            // The number of selected keys does not matter here: with none selected, pasting runs
            // through an empty loop.
            result.setActive (hasCopiedSettings());
            break;
        default:
            break;
    }
}

int KeyCommands::firstSelectedKey() const
{
    const auto& selection = keyboard.getSelectedKeys();
    return selection.isEmpty() ? 0 : selection.getFirst();
}

juce::String KeyCommands::rowOfFirstSelectedKey() const
{
    return firstSelectedKey() < keysPerRow ? "Lower" : "Upper";
}

bool KeyCommands::perform (juce::CommandID command)
{
    auto* instance = keyboard.getPlayerInstance();
    if (instance == nullptr)
        return false;

    auto& engine = instance->getEngine();
    // A copy of the selection as it was when the command came, since clearing keys ends by
    // changing the keyboard's selection.
    const auto selection = keyboard.getSelectedKeys();

    switch (command)
    {
        case clearSelectedKeys:
            // Three selected keys give the transaction name "Clear 3 keys", a single one gives its
            // slot name. With none the name is empty, but then no action is performed either and
            // nothing is recorded under it.
            clearKeys (selection.size() > 1    ? "Clear " + juce::String (selection.size()) + " keys"
                       : selection.size() == 1 ? "Clear key " + VendrilEngine::getSlotName (selection.getFirst())
                                               : juce::String(),
                       selection);
            return true;

        case clearKeyboardRow:
        {
            // The first selected key decides for the whole row, even when the selection spans
            // both. The second argument of keysFrom is the number of keys, so both rows pass
            // keysPerRow.
            const bool lower = firstSelectedKey() < keysPerRow;
            clearKeys ("Clear " + rowOfFirstSelectedKey() + " Keyboard", TwinKeyboardComponent::keysFrom (lower ? 0 : keysPerRow, keysPerRow));
            return true;
        }

        case clearAllKeys:
            clearKeys ("Clear All Keys", TwinKeyboardComponent::keysFrom (0, TwinKeyboardComponent::numKeys));
            return true;

        case exportOriginal:
        case exportModified:
        {
            // Both exports need the shell's dialog service, so without a shell the command is
            // reported as not performed.
            if (shell == nullptr)
                return false;
            if (command == exportOriginal)
                ExportOriginalSampleTask::start (engine, selection, instance->getLibraryDatabase(), shell->getDialogService());
            else
                ExportRenderedSampleTask::start (engine, selection, shell->getDialogService());
            return true;
        }

        case sampleInBrowser:
            // Without a shell nothing is shown, yet the command still counts as handled.
            if (shell != nullptr)
                shell->revealSample (engine.getLoop (firstSelectedKey())->getSampleSource().getFileName());
            return true;

        case copySettings:
            // A copy of what the key holds now: later changes of the key do not reach it.
            copiedSettings = SharedXmlDocument::captureLoop (engine, firstSelectedKey());
            return true;

        case pasteSettings:
        {
            // Checked again here, as perform() can be called without regard to the enabled state
            // from getCommandInfo().
            if (copiedSettings == nullptr)
                return false;
            auto& undoManager = instance->getUndoManager();
            // All keys share one transaction, so a single undo takes the paste back from every one
            // of them. The actions are all given the same copied document.
            undoManager.beginNewTransaction ("Paste settings to " + juce::String (selection.size()) + " keys");
            for (const int keyIndex : selection)
                undoManager.perform (new PasteLoopParametersAction (engine, keyIndex, copiedSettings), {});
            return true;
        }

        default:
            return false;
    }
}

void KeyCommands::clearKeys (const juce::String& transaction, const juce::Array<int>& keyIndexes)
{
    // Dereferenced without a check: perform() has already returned if the keyboard has no
    // instance, and any new caller must make sure of the same.
    auto& instance = *keyboard.getPlayerInstance();
    auto& undoManager = instance.getUndoManager();
    // Has to precede the loop, or the first actions would join the previous transaction and be
    // undone with it.
    undoManager.beginNewTransaction (transaction);
    for (const int keyIndex : keyIndexes)
        undoManager.perform (new ClearKeyAction (instance.getEngine(), keyIndex), {});
    keyboard.selectSingleKey (-1);
}
