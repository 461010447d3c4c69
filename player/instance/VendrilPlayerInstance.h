#pragma once

#include "library/database/VendrilSampleLibrary.h"
#include "player/engine/VendrilEngine.h"
#include "player/instance/VendrilPlayerGUI.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Everything of one plug-in instance: the GUI holder, the undo history, the command manager, the
    sample library and the engine that plays from it.

    Built in that order, and after the library the process-wide vector table is filled (once per
    process; later instances find it filled). Torn down with the engine detached from the library
    first, so that no sample job of the engine reaches a deleted library; then the undo history,
    the command manager, the library, the engine and the GUI holder. Message thread. */
class VendrilPlayerInstance final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilPlayerInstance>;

    /** Each makes one part; tests put recording fakes in their place. */
    using GuiHolderFactory = std::function<std::unique_ptr<VendrilPlayerGUI>()>;
    using LibraryFactory = std::function<std::unique_ptr<VendrilSampleLibrary>()>;

    /** Undoable actions report 10 units each: the history keeps the last 3000 of them and never
        fewer than 30 transactions. */
    static constexpr int maxUndoUnits = 30000;
    static constexpr int minUndoTransactions = 30;

    /** Null factories make the plain GUI holder and the library in the user's data folder. */
    explicit VendrilPlayerInstance (const GuiHolderFactory& makeGuiHolder = nullptr, const LibraryFactory& makeLibrary = nullptr);
    ~VendrilPlayerInstance() override;

    VendrilEngine& getEngine() const noexcept { return *engine; }
    VendrilPlayerGUI& getGuiHolder() const noexcept { return *guiHolder; }
    juce::UndoManager& getUndoManager() const noexcept { return *undoManager; }
    /** The command manager of the menus and shortcuts, made at the first request: making one makes
        JUCE's desktop, which an instance that never shows a window (a host's scan, an offline
        render) would make for nothing. Message thread. */
    juce::ApplicationCommandManager& getCommandManager() const;
    VendrilSampleLibrary& getLibraryDatabase() const noexcept { return *library; }

    /** The title of the soundbank that fills the keys of a fresh instance. */
    static constexpr const char* demoSoundbankTitle = "Vendril 2 Demo";

    /** The key of the global settings file that records the program's first start. */
    static constexpr const char* firstStartKey = "firstStartDone";

    /** Where the demo soundbank archive is: "Vendril 2 Demo.vendril" in "quellmark" below the
        common application data folder, else beside the running binary (or in the "Resources"
        folder beside its folder, as in a VST3 bundle, or in "share/quellmark" beside it, where
        an installed Standalone's demo lies); a file that does not exist when there is none. */
    static juce::File findDemoSoundbank();

    /** Tests point the first start at an archive of their own. */
    void setDemoSoundbankLocator (std::function<juce::File()> locator) { demoSoundbankLocator = std::move (locator); }

    /** Once per instance, when its editor first shows: on the program's first start (no record
        in the settings file; the record is written first) imports the demo soundbank when there
        is one; then, when the library holds the demo soundbank and the host restored no state,
        sets the master tempo to startTempo (when above 0), puts the demo's samples on the keys
        in order (at most one per key) and selects key 0; after a first start the GUI holder
        offers the introduction. When an import runs, all that follows its completion. Message
        thread. */
    void runFirstStartActions (bool stateRestored, double startTempo);

    bool haveFirstStartActionsRun() const noexcept { return firstStartActionsRun; }

private:
    void fillKeysFromDemoSoundbank (bool stateRestored, double startTempo);

    std::unique_ptr<VendrilPlayerGUI> guiHolder;
    VendrilEngine::Ptr engine;
    std::unique_ptr<juce::UndoManager> undoManager;
    mutable std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<VendrilSampleLibrary> library;
    std::function<juce::File()> demoSoundbankLocator { findDemoSoundbank };
    bool firstStartActionsRun = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPlayerInstance)
};

/** The render cache as the global settings describe it: "renderCacheDirectoryName",
    "renderCacheMaxSizeGb" and "renderCacheMinAvailableGb", with the three settings for the pool
    to follow while the engine runs. The engine keeps the settings object, and so the parameters,
    alive for as long as its pool. */
RenderCacheSettings makeRenderCacheSettings (const VendrilSettings& settings);
