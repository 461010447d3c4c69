#include "player/instance/VendrilPlayerInstance.h"

#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorOps.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/player/engine/CountingLibrary.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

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
} // namespace
