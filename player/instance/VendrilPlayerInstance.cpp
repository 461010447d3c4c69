#include "player/instance/VendrilPlayerInstance.h"

#include "dsp/vector/VectorOps.h"
#include "library/database/VendrilLibraryDatabase.h"

RenderCacheSettings makeRenderCacheSettings (const VendrilSettings& settings)
{
    RenderCacheSettings cache;
    cache.folder = juce::File (settings.getRenderCacheDirectoryParameter()->getValue()->getAsString());
    cache.maxCacheBytes = gigabytesToBytes (settings.getRenderCacheMaxSizeGbParameter()->getValue()->getAsDouble());
    cache.minFreeBytes = gigabytesToBytes (settings.getRenderCacheMinAvailableGbParameter()->getValue()->getAsDouble());
    return cache;
}

VendrilPlayerInstance::VendrilPlayerInstance (const GuiHolderFactory& makeGuiHolder, const LibraryFactory& makeLibrary)
    : guiHolder (makeGuiHolder != nullptr ? makeGuiHolder() : std::make_unique<PlainPlayerGUI>()),
      undoManager (std::make_unique<juce::UndoManager> (maxUndoUnits, minUndoTransactions)),
      commandManager (std::make_unique<juce::ApplicationCommandManager>()),
      library (makeLibrary != nullptr ? makeLibrary() : std::make_unique<VendrilLibraryDatabase>())
{
    selectVectorLevel (-1);
    engine = new VendrilEngine (library.get(), makeRenderCacheSettings (*VendrilSettings::getInstance()));
}

VendrilPlayerInstance::~VendrilPlayerInstance()
{
    engine->detachLibraryDatabase();
    undoManager.reset();
    commandManager.reset();
    library.reset();
    engine = nullptr;
    guiHolder.reset();
}
