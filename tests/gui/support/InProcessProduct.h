#pragma once

#include "gui/browser/VendrilMainComponent.h"
#include "gui/browser/VendrilPluginEditor.h"
#include "gui/editor/ScreensPlayerGUI.h"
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
    VendrilPluginEditor* getEditor() const noexcept { return editor.get(); }

private:
    std::unique_ptr<VendrilPluginProcessor> processor;
    std::unique_ptr<VendrilPluginEditor> editor;
};
} // namespace vendril::test
