#include "tests/gui/support/InProcessProduct.h"

namespace vendril::test
{
InProcessProduct::InProcessProduct (const ScreensPlayerGUI::DialogServiceFactory& makeDialogs, VendrilEditorFactory::DeviceManagerSource devices)
    : processor (std::make_unique<VendrilPluginProcessor> (std::make_unique<VendrilEditorFactory> (std::move (devices)),
                                                           ScreensPlayerGUI::makeFactory (makeDialogs)))
{
}

InProcessProduct::~InProcessProduct()
{
    closeEditor();
}

ScreensPlayerGUI& InProcessProduct::getGui() const
{
    return dynamic_cast<ScreensPlayerGUI&> (processor->getPlayerInstance().getGuiHolder());
}

VendrilPluginEditor& InProcessProduct::openEditor (bool visible)
{
    if (editor == nullptr)
    {
        editor.reset (dynamic_cast<VendrilPluginEditor*> (processor->createEditorIfNeeded()));
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (visible);
    }
    return *editor;
}

void InProcessProduct::closeEditor()
{
    if (editor != nullptr)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}
} // namespace vendril::test
