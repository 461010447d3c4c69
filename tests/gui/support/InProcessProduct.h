#pragma once

#include "gui/shell/ScreensPlayerGUI.h"
#include "gui/shell/VendrilMainComponent.h"
#include "gui/shell/VendrilPluginEditor.h"
#include "player/processor/VendrilPluginProcessor.h"

#include <memory>

namespace vendril::test
{
/** The product as a host makes it, in the test's process: a processor from the plug-in entry's
    factories (the editor factory and the screens' GUI holder, with a dialog service of the
    test's choice), and its editor window opened and closed as a host does. Make it after the
    test's ScopedHome, which keeps the settings and the library out of the user's folders. */
class InProcessProduct
{
public:
    /** devices gives the editor an audio device manager, as the Standalone's entry does. */
    explicit InProcessProduct (const ScreensPlayerGUI::DialogServiceFactory& makeDialogs = nullptr,
                               VendrilEditorFactory::DeviceManagerSource devices = nullptr);
    ~InProcessProduct();

    VendrilPluginProcessor& getProcessor() const noexcept { return *processor; }
    ScreensPlayerGUI& getGui() const;
    VendrilMainComponent& getMainComponent() const { return getGui().getVendrilMainComponent(); }

    /** Opens the editor as a window on the desktop (the host's window frame left out); a host
        may keep it hidden at first. */
    VendrilPluginEditor& openEditor (bool visible = true);
    void closeEditor();

    /** Opens the editor with no demo soundbank to find and waits, at most 20 s, until the first
        start's work is done and the library's tables are up to date; whether they were. */
    bool openEditorWithoutDemo();
    VendrilPluginEditor* getEditor() const noexcept { return editor.get(); }

    /** Renders blocks of 512 samples through the processor (prepared by the caller) until the
        main output's peak passes 0.001 in a block (or stays at or below it, for loud false), at
        most `blocks` blocks, letting the message thread run now and then; whether it did. */
    bool renderUntil (bool loud, int blocks);

private:
    std::unique_ptr<VendrilPluginProcessor> processor;
    std::unique_ptr<VendrilPluginEditor> editor;
};
/** Scripted dialogs whose first answer declines (the introduction that a first start offers). */
ScreensPlayerGUI::DialogServiceFactory decliningDialogs();
} // namespace vendril::test
