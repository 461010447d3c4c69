/*
 * Sets up one player instance (GUI holder, undo manager, library, engine), takes it down in a
 * fixed order, and fills the keys at the start. runFirstStartActions imports the demo soundbank
 * when the settings file has no first-start key yet, and otherwise goes straight to
 * fillKeysFromDemoSoundbank. That method looks the soundbank up in the library, so on a first
 * start it has to wait for the import's callback.
 */
#include "player/instance/VendrilPlayerInstance.h"

#include "dsp/vector/VectorOps.h"
#include "framework/lib/logging/CategoryLogger.h"
#include "library/database/VendrilLibraryDatabase.h"

#include <utility>

RenderCacheSettings makeRenderCacheSettings (const VendrilSettings& settings)
{
    RenderCacheSettings cache;
    cache.folder = juce::File (settings.getRenderCacheDirectoryParameter()->getValue()->getAsString());
    cache.maxCacheBytes = gigabytesToBytes (settings.getRenderCacheMaxSizeGbParameter()->getValue()->getAsDouble());
    cache.minFreeBytes = gigabytesToBytes (settings.getRenderCacheMinAvailableGbParameter()->getValue()->getAsDouble());
    cache.folderSetting = settings.getRenderCacheDirectoryParameter();
    cache.maxSizeGbSetting = settings.getRenderCacheMaxSizeGbParameter();
    cache.minAvailableGbSetting = settings.getRenderCacheMinAvailableGbParameter();
    return cache;
}

// The library's default takes the progress runner from guiHolder, so guiHolder must be initialised
// before library, which means declared before it in the class.
VendrilPlayerInstance::VendrilPlayerInstance (const GuiHolderFactory& makeGuiHolder, const LibraryFactory& makeLibrary)
    : guiHolder (makeGuiHolder != nullptr ? makeGuiHolder() : std::make_unique<PlainPlayerGUI>()),
      undoManager (std::make_unique<juce::UndoManager> (maxUndoUnits, minUndoTransactions)),
      library (makeLibrary != nullptr ? makeLibrary()
                                      : std::make_unique<VendrilLibraryDatabase> (VendrilLibraryDatabase::getDefaultDataFolder(),
                                                                                  &guiHolder->getProgressTaskRunner()))
{
    // A library from makeLibrary has not been given the holder's runner yet; the default one got
    // it in its constructor.
    library->setProgressTaskRunner (guiHolder->getProgressTaskRunner());
    selectVectorLevel (-1);
    engine = new VendrilEngine (library.get(), makeRenderCacheSettings (*VendrilSettings::getInstance()));
}

juce::ApplicationCommandManager& VendrilPlayerInstance::getCommandManager() const
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}

VendrilPlayerInstance::~VendrilPlayerInstance()
{
    // A running import still works on the library; it ends before anything goes.
    guiHolder->getProgressTaskRunner().stopAllTasks();
    // The engine was built with a bare pointer to the library and is released after it, so it must
    // let go of the library first. The holder goes last because its runner serves the library.
    engine->detachLibraryDatabase();
    undoManager.reset();
    commandManager.reset();
    library.reset();
    engine = nullptr;
    guiHolder.reset();
}

juce::File VendrilPlayerInstance::findDemoSoundbank()
{
    const juce::String fileName = juce::String (demoSoundbankTitle) + ".vendril";
    const auto binaryFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const juce::File candidates[] = {
        juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("quellmark").getChildFile (fileName),
        binaryFolder.getChildFile (fileName),
        binaryFolder.getSiblingFile ("Resources").getChildFile (fileName),
        // An installed Standalone: <prefix>/bin beside <prefix>/share.
        binaryFolder.getSiblingFile ("share").getChildFile ("quellmark").getChildFile (fileName),
    };

    // The first existing file wins, so the shared data folder comes before the places around the
    // binary.
    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;

    // With no file found this path does not exist, so a caller still has to test existsAsFile.
    return candidates[0];
}

void VendrilPlayerInstance::runFirstStartActions (bool stateRestored, double startTempo)
{
    // The flag is set and its old value read in one step: a second call finds true and leaves.
    if (std::exchange (firstStartActionsRun, true))
        return;

    auto& settingsFile = VendrilSettings::getInstance()->getPropertiesFile();
    if (settingsFile.containsKey (firstStartKey))
    {
        fillKeysFromDemoSoundbank (stateRestored, startTempo);
        return;
    }

    // Saved before the import begins, so a failed or interrupted import is not tried again at the
    // next start.
    settingsFile.setValue (firstStartKey, true);
    settingsFile.saveIfNeeded();

    // The rest follows the import; the library's runner stops it before this instance goes.
    const auto afterImport = [this, stateRestored, startTempo] (const juce::String& error) {
        // A failure is only logged. The steps below still run, and the key filling does nothing if
        // the library has no such soundbank.
        if (error.isNotEmpty())
            CategoryLogger ("VendrilPlayerInstance").log (CategoryLogger::warn, "The demo soundbank was not imported: " + error);
        fillKeysFromDemoSoundbank (stateRestored, startTempo);
        guiHolder->offerIntroduction (getCommandManager(), engine->isStandalone());
    };

    // Both branches end in afterImport; without a demo file it runs at once with an empty error,
    // so the introduction is still offered.
    const auto demo = demoSoundbankLocator();
    if (demo.existsAsFile())
        library->addSoundbankWithProgress (demo, afterImport);
    else
        afterImport ({});
}

void VendrilPlayerInstance::fillKeysFromDemoSoundbank (bool stateRestored, double startTempo)
{
    const auto demo = library->getSoundbankByTitle (demoSoundbankTitle);
    // Keys restored from a saved state must not be overwritten by the demo samples.
    if (demo == nullptr || stateRestored)
        return;

    auto& dispatcher = engine->getDispatcher();
    // Without master stretching the master tempo is held at the output tempo: both start there
    // (a host's tempo takes the output tempo over with its first block).
    if (startTempo > 0.0)
    {
        dispatcher.getParameter ("master.outputBpm")->getValue()->setFromDouble (startTempo);
        engine->getMasterBpmParameter().getValue()->setFromDouble (startTempo);
    }

    // The samples in the soundbank's own order: a folder on a key would never play.
    const auto samples = demo->collectSamples();
    // Stops at the shorter of the two: 3 samples set loop0 to loop2 and leave the other keys as
    // they are, and samples beyond numLoops are ignored.
    for (int key = 0; key < juce::jmin (samples.size(), VendrilEngine::numLoops); ++key)
        dispatcher.getParameter ("loop" + juce::String (key) + ".fileName")->getValue()->setFromString (samples[key]->getUrl());

    guiHolder->selectSingleKey (*engine, 0);
}
