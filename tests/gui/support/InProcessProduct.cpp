/*
 * Drives a whole plug-in in the test's process: the processor is built first, the editor is
 * created from it on demand, and audio blocks are rendered by direct calls. Editor and processor
 * share one lifetime rule, that the editor is closed through the processor before either goes.
 */
#include "tests/gui/support/InProcessProduct.h"

#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/BufferPeaks.h"
#include "tests/support/MessagePump.h"

namespace vendril::test
{
InProcessProduct::InProcessProduct (const ScreensPlayerGUI::DialogServiceFactory& makeDialogs, VendrilEditorFactory::DeviceManagerSource devices)
    : processor (std::make_unique<VendrilPluginProcessor> (std::make_unique<VendrilEditorFactory> (std::move (devices)),
                                                           ScreensPlayerGUI::makeFactory (makeDialogs)))
{
}

InProcessProduct::~InProcessProduct()
{
    // Member order alone would delete the editor before the processor, but without telling the
    // processor.
    closeEditor();
}

ScreensPlayerGUI& InProcessProduct::getGui() const
{
    // A GUI holder of another type makes this reference cast throw std::bad_cast.
    return dynamic_cast<ScreensPlayerGUI&> (processor->getPlayerInstance().getGuiHolder());
}

VendrilPluginEditor& InProcessProduct::openEditor (bool visible)
{
    // With an editor already open, it is returned as it is and `visible` is ignored.
    if (editor == nullptr)
    {
        editor.reset (dynamic_cast<VendrilPluginEditor*> (processor->createEditorIfNeeded()));
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (visible);
    }
    return *editor;
}

bool InProcessProduct::openEditorWithoutDemo()
{
    auto& instance = processor->getPlayerInstance();
    // Set before the editor opens, so the empty file is already in place when opening begins.
    instance.setDemoSoundbankLocator ([] { return juce::File(); });
    openEditor();
    return pumpMessagesUntil ([&instance] { return instance.haveFirstStartActionsRun() && ! instance.getLibraryDatabase().isUpdatingTables(); }, 20000);
}

ScreensPlayerGUI::DialogServiceFactory decliningDialogs()
{
    // Each call builds a new service with its own script.
    return [] {
        auto dialogs = std::make_unique<ScriptedDialogService>();
        dialogs->script (false);
        return dialogs;
    };
}

bool InProcessProduct::renderUntil (bool loud, int blocks)
{
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 512);
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        if ((peakOf (buffer, 0, buffer.getNumChannels()) > 0.001f) == loud)
            return true;
        // For 40 blocks without a match, messages run after blocks 0, 16 and 32.
        if (block % 16 == 0)
            pumpPendingMessages (5);
    }
    return false;
}

void InProcessProduct::closeEditor()
{
    if (editor != nullptr)
    {
        // Must precede the deletion: JUCE's processor keeps a pointer to its active editor, which
        // createEditorIfNeeded would hand out again.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}
} // namespace vendril::test
