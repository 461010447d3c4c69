#include "player/instance/VendrilPlayerInstance.h"

#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorOps.h"
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/player/engine/CountingLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace
{
using namespace vendril::test;
using Log = std::vector<std::string>;

/** The plain holder, writing its making and its end into the log. */
class RecordingGui final : public VendrilPlayerGUI
{
public:
    explicit RecordingGui (Log& target) : log (target) { log.push_back ("gui made"); }
    ~RecordingGui() override
    {
        log.push_back ("gui gone");
        delete plain.getMainComponent();
    }

    juce::Component* getMainComponent() const override { return plain.getMainComponent(); }
    juce::Component* getBrowserScreen() const override { return nullptr; }
    juce::Component* getSpoolviewScreen() const override { return nullptr; }
    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager&) override { return {}; }
    void applyColourTag (int) override {}

private:
    Log& log;
    PlainPlayerGUI plain;
};

/** A library that writes its making, its end and every look-up into the log. */
class RecordingLibrary final : public CountingLibrary
{
public:
    explicit RecordingLibrary (Log& target) : log (target) { log.push_back ("library made"); }
    ~RecordingLibrary() override { log.push_back ("library gone"); }

    VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String& title) override
    {
        log.push_back ("library asked");
        return CountingLibrary::getSoundbankByTitle (title);
    }

private:
    Log& log;
};

/** Counts how often it is performed. */
struct CountingAction final : juce::UndoableAction
{
    explicit CountingAction (int& target) : count (target) {}
    bool perform() override { return ++count > 0; }
    bool undo() override { return --count >= 0; }
    int getSizeInUnits() override { return 10; }

    int& count;
};

class PlayerInstance : public ::testing::Test
{
protected:
    VendrilPlayerInstance::Ptr makeRecordedInstance()
    {
        return new VendrilPlayerInstance ([this] { return std::make_unique<RecordingGui> (log); },
                                          [this] { return std::make_unique<RecordingLibrary> (log); });
    }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    Log log;
};

TEST_F (PlayerInstance, MakesAndEndsItsPartsInOrderWithTheLibraryDetachedFirst)
{
    auto instance = makeRecordedInstance();
    EXPECT_EQ (log, (Log { "gui made", "library made" }));
    EXPECT_NE (getVectorLevel(), VectorLevel::none);

    // The engine outlives the instance here, as it would with a sample job still queued: what it
    // asks of the library afterwards must not reach the deleted one.
    VendrilEngine::Ptr engine (&instance->getEngine());
    instance = nullptr;
    EXPECT_EQ (engine->getSampleManager().openSampleStream ("vendril:Bank/a.wav"), nullptr);
    engine = nullptr;

    EXPECT_EQ (log, (Log { "gui made", "library made", "library gone", "gui gone" }));
}

TEST_F (PlayerInstance, TwoInstancesShareNothingButTheVectorTable)
{
    const TemporaryFolder firstData, secondData;
    int performed = 0;
    const auto libraryIn = [] (const juce::File& folder) { return [folder] { return std::make_unique<VendrilLibraryDatabase> (folder); }; };

    VendrilPlayerInstance::Ptr first (new VendrilPlayerInstance (nullptr, libraryIn (firstData.get())));
    const auto level = getVectorLevel();
    const auto firstEntry = vectorOps().add;
    VendrilPlayerInstance::Ptr second (new VendrilPlayerInstance (nullptr, libraryIn (secondData.get())));

    EXPECT_EQ (getVectorLevel(), level);
    EXPECT_EQ (vectorOps().add, firstEntry);
    EXPECT_NE (&first->getEngine(), &second->getEngine());
    EXPECT_NE (&first->getLibraryDatabase(), &second->getLibraryDatabase());
    EXPECT_NE (&first->getCommandManager(), &second->getCommandManager());
    EXPECT_TRUE (firstData.getChildFile ("VendrilLibrary.db").existsAsFile());
    EXPECT_TRUE (secondData.getChildFile ("VendrilLibrary.db").existsAsFile());

    first->getUndoManager().perform (new CountingAction (performed));
    EXPECT_EQ (performed, 1);
    EXPECT_TRUE (first->getUndoManager().canUndo());
    EXPECT_FALSE (second->getUndoManager().canUndo());

    // The holder leaves its main component to the instance's owner.
    for (auto* instance : { first.get(), second.get() })
        delete instance->getGuiHolder().getMainComponent();
}

/** A rendered sample listed in the pool, which a store writes to the cache folder. */
PreparedSample::Ptr makeRenderedSample (SamplePoolManager& pool, int number)
{
    juce::AudioBuffer<float> audio (2, 256);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, static_cast<float> (number + channel) * 0.01f + static_cast<float> (i) * 0.001f);

    return PreparedSample::create (makeSampleCacheKey ("vendril:Bank/Loop" + juce::String (number) + ".wav", "stretch 1.5"), &pool,
                                   std::move (audio));
}

/** The settings a running instance's render cache follows, and a plain instance of the player. */
class RunningInstanceCache : public ::testing::Test
{
protected:
    juce::File settingsFolder() const { return juce::File (settings->getRenderCacheDirectoryParameter()->getValue()->getAsString()); }
    void setCacheFolder (const juce::File& folder) { settings->getRenderCacheDirectoryParameter()->getValue()->setFromString (folder.getFullPathName()); }

    /** An old cache file of 3/4 GiB (sparse: it takes no room on the disk) in the folder. */
    static juce::File makeLargeOldCacheFile (const juce::File& folder)
    {
        const auto file = folder.getChildFile (makeSampleCacheKey ("vendril:Bank/Old.wav", "old") + RenderCacheFile::extension);
        EXPECT_TRUE (folder.createDirectory().wasOk());
        EXPECT_TRUE (file.create().wasOk());
        std::filesystem::resize_file (file.getFullPathName().toStdString(), 3ULL << 28);
        file.setLastModificationTime (juce::Time (2020, 0, 1, 12, 0));
        return file;
    }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    const VendrilSettings::Ptr settings = VendrilSettings::getInstance();
};

TEST_F (RunningInstanceCache, ANewFolderTakesTheNextCacheFileAndTheOldFolderIsEmptied)
{
    const auto first = home.getChildFile ("first"), second = home.getChildFile ("second");
    setCacheFolder (first);
    VendrilPlayerInstance::Ptr instance (new VendrilPlayerInstance (nullptr, [] { return std::make_unique<CountingLibrary>(); }));
    auto& pool = instance->getEngine().getSampleManager();

    {
        const auto one = makeRenderedSample (pool, 1);
        pool.storeInCache (one, true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return first.getChildFile (one->getKey() + RenderCacheFile::extension).existsAsFile(); }));

        // The Preferences page writes the setting on the message thread; the pool follows within
        // about a second (generously bounded here).
        setCacheFolder (second);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return pool.getCacheFolder() == second; }));
        const auto two = makeRenderedSample (pool, 2);
        pool.storeInCache (two, true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return second.getChildFile (two->getKey() + RenderCacheFile::extension).existsAsFile(); }));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! first.exists(); })) << "the old folder's cache is dropped with the folder";
        EXPECT_FALSE (first.getChildFile (two->getKey() + RenderCacheFile::extension).exists());
    }

    // The holder leaves its main component to the instance's owner.
    delete instance->getGuiHolder().getMainComponent();
    instance = nullptr;
}

struct CacheLimitCase
{
    const char* name;
    hrbControllableAPI::ParameterPtr (VendrilSettings::*setting)() const;
    double gigabytes;
    juce::uint64 freeBytes; // what the volume reports, before and after
};

class RunningInstanceCacheLimits : public RunningInstanceCache, public ::testing::WithParamInterface<CacheLimitCase>
{
};

// The engine of an instance, built as the instance builds it but with the volume's free space
// given by the test.
TEST_P (RunningInstanceCacheLimits, ANewLimitEvictsTheOldestFilesAtOnce)
{
    const auto& c = GetParam();
    setCacheFolder (home.getChildFile ("cache"));
    auto cache = makeRenderCacheSettings (*settings);
    const juce::uint64 freeBytes = c.freeBytes;
    cache.freeSpace = [freeBytes] (const juce::File&) { return freeBytes; };
    VendrilEngine::Ptr engine (new VendrilEngine (nullptr, std::move (cache)));
    auto& pool = engine->getSampleManager();

    {
        const auto old = makeLargeOldCacheFile (settingsFolder());
        const auto fresh = makeRenderedSample (pool, 1);
        pool.storeInCache (fresh, true);
        const auto freshFile = pool.getCacheFile (fresh->getKey());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return freshFile.existsAsFile(); }));
        ASSERT_TRUE (old.existsAsFile()) << "within the limits the instance started with";

        (*settings.*c.setting)()->getValue()->setFromDouble (c.gigabytes);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! old.exists(); }));
        pumpPendingMessages (100);
        EXPECT_TRUE (freshFile.existsAsFile()) << "the newer file is within the new limit";
    }

    engine = nullptr;
}

INSTANTIATE_TEST_SUITE_P (
    Settings, RunningInstanceCacheLimits,
    ::testing::Values (
        // 3/4 GiB and a small file over a limit of 1/2 GiB: the old file goes.
        CacheLimitCase { "MaximumSize", &VendrilSettings::getRenderCacheMaxSizeGbParameter, 0.5, 100ULL << 30 },
        // 1.5 GiB free against a minimum of 2 GiB: deleting the old file frees enough.
        CacheLimitCase { "MinimumFreeSpace", &VendrilSettings::getRenderCacheMinAvailableGbParameter, 2.0, 3ULL << 29 }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
} // namespace
