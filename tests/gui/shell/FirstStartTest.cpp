/*
 * Runs the product in process once per table row and compares what the first showing of its editor
 * does with that row: import, filled keys, tempo, question and follow-up command. The archive, any
 * earlier session, the starting tempo and the scripted answer all have to be in place before the
 * editor opens, because opening it sets the actions off. The test then pumps messages until the
 * actions and their tasks are finished, and reopens the editor to see that nothing repeats.
 */
#include "gui/shell/MainApplicationCommandTarget.h"

#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using vendril::test::InProcessProduct;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::ScopedHome;
using vendril::test::ScriptedDialogService;

// With absent no file is written, so the locator returns a path where nothing exists.
enum class Archive
{
    demo,
    absent,
    corrupt
};

// The three fields after the name set the scene and the last two are expectations. The scripted
// answer is both: it is handed to the dialog service, and its presence says that the question must
// appear.
struct FirstStartCase
{
    const char* name;
    bool startedBefore;
    Archive archive;
    bool stateRestored;
    std::optional<bool> introAnswer; // scripted answer to "First startup"; none: not asked
    bool imports;
    bool fillsKeys;
};

void PrintTo (const FirstStartCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Records the commands the command manager invokes. */
struct InvokedCommands : juce::ApplicationCommandManagerListener
{
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { ids.add (info.commandID); }
    void applicationCommandListChanged() override {}
    juce::Array<int> ids;
};

class FirstStart : public ::testing::TestWithParam<FirstStartCase>
{
protected:
    juce::String fileNameOf (VendrilPluginProcessor& processor, int key)
    {
        return processor.getEngine().getDispatcher().getParameter ("loop" + juce::String (key) + ".fileName")->getValue()->getAsString();
    }

    ScopedHome home;
};

// The first-start actions of one editor's first showing, as the table says: the import of the
// demo soundbank on the program's first start only, the keys filled from the demo in the
// soundbank's sample order (nothing but samples; at most one per key) unless the host restored a
// state, 120 BPM and key 0 with them, and the question after a first start: "No" opens the setup
// window, "Yes" the introduction.
TEST_P (FirstStart, RunsTheActionsOfTheTable)
{
    const auto& c = GetParam();
    const auto archive = home.getChildFile ("Vendril 2 Demo.vendril");
    if (c.archive == Archive::demo)
    {
        ASSERT_TRUE (vendril::tools::writeDemoSoundbank (archive));
    }
    if (c.archive == Archive::corrupt)
    {
        ASSERT_TRUE (archive.replaceWithText ("not an archive"));
    }
    if (c.startedBefore)
    {
        // An earlier start imported the demo and left its record.
        InProcessProduct earlier ([] { return std::make_unique<ScriptedDialogService>(); });
        auto& dialogs = dynamic_cast<ScriptedDialogService&> (earlier.getGui().getDialogService());
        dialogs.script (false);
        earlier.getProcessor().getPlayerInstance().setDemoSoundbankLocator ([archive] { return archive; });
        earlier.openEditor();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogs.getRequests ("question").size() == 1; }));
        pumpPendingMessages();
    }

    // Created after the earlier session has gone, so only lines of the start under test are
    // captured.
    vendril::test::LogCapture log;
    InProcessProduct product ([] { return std::make_unique<ScriptedDialogService>(); });
    auto& processor = product.getProcessor();
    auto& instance = processor.getPlayerInstance();
    auto& dialogs = dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService());
    instance.setDemoSoundbankLocator ([archive] { return archive; });
    InvokedCommands invoked;
    instance.getCommandManager().addListener (&invoked);

    auto& masterBpm = *instance.getEngine().getMasterBpmParameter().getValue();
    // 97 differs from the 120 BPM that comes with the demo keys, so the tempo at the end shows
    // whether the keys were filled or left alone.
    processor.getEngine().getDispatcher().getParameter ("master.outputBpm")->getValue()->setFromDouble (97.0);
    ASSERT_DOUBLE_EQ (masterBpm.getAsDouble(), 97.0);
    if (c.stateRestored)
    {
        // The state goes back into the processor it came from, so the tempo stays 97. What counts
        // is that a restore has happened before the editor opens, which must keep the demo off the
        // keys.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    if (c.introAnswer)
        dialogs.script (*c.introAnswer);

    product.openEditor();
    // A fresh library file is first brought up to date ("Updating Database"), then the import runs.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return instance.haveFirstStartActionsRun() && dialogs.getNumCompletedTasks() == (int) dialogs.getRequests ("task").size(); },
        20000));
    pumpPendingMessages (100);
    // The listener is destroyed before the product, so it has to leave the command manager first.
    instance.getCommandManager().removeListener (&invoked);

    std::vector<ScriptedDialogService::Request> tasks;
    for (const auto& task : dialogs.getRequests ("task"))
        if (task.title != "Updating Database")
            tasks.push_back (task);
    // A corrupt archive still gets its import task, although no soundbank comes of it; an absent
    // one gets none.
    ASSERT_EQ (tasks.size(), c.imports ? 1u : 0u);
    if (c.imports)
    {
        EXPECT_EQ (tasks[0].title, "Importing Vendril 2 Demo.vendril...");
        EXPECT_TRUE (tasks[0].buttons.isEmpty());
    }

    auto demo = instance.getLibraryDatabase().getSoundbankByTitle ("Vendril 2 Demo");
    // In SecondStart the soundbank comes from the earlier session, as this one runs no import.
    EXPECT_EQ (demo != nullptr, c.archive == Archive::demo);
    const auto samples = demo != nullptr ? demo->collectSamples() : juce::ReferenceCountedArray<SoundbankSample>();
    if (c.fillsKeys)
    {
        ASSERT_GE (samples.size(), 10);
        // Key and sample indices match. With 12 samples, keys 0 to 11 would hold their URLs and
        // the keys from 12 on would have to be empty.
        for (int key = 0; key < VendrilEngine::numLoops; ++key)
            EXPECT_EQ (fileNameOf (processor, key), key < samples.size() ? samples[key]->getUrl() : juce::String()) << key;
        EXPECT_DOUBLE_EQ (masterBpm.getAsDouble(), 120.0);
        EXPECT_EQ (instance.getEngine().getDispatcher().getParameter ("editLoopIndex")->getValue()->getAsInt(), 0);
    }
    else
    {
        for (int key = 0; key < VendrilEngine::numLoops; ++key)
            EXPECT_EQ (fileNameOf (processor, key), juce::String()) << key;
        EXPECT_DOUBLE_EQ (masterBpm.getAsDouble(), 97.0);
    }

    const auto questions = dialogs.getRequests ("question");
    ASSERT_EQ (questions.size(), c.introAnswer ? 1u : 0u);
    if (c.introAnswer)
    {
        EXPECT_EQ (questions[0].title, "First startup");
        EXPECT_EQ (questions[0].text, "This is the first time you started Vendril, do you want to see a short introduction?");
        EXPECT_EQ (questions[0].buttons, juce::StringArray ({ "Yes", "No" }));
    }
    // An empty optional equals neither true nor false, so a row without a question expects neither
    // the introduction nor the setup command.
    EXPECT_EQ (product.getMainComponent().isTutorialShown(), c.introAnswer == true);
    EXPECT_EQ (invoked.ids.contains (MainApplicationCommandTarget::setup), c.introAnswer == false);
    EXPECT_EQ (dialogs.getNumUnusedAnswers(), 0u);

    EXPECT_EQ (log.getLines().joinIntoString ("\n").contains ("The demo soundbank was not imported"), c.archive == Archive::corrupt);
    EXPECT_TRUE (VendrilSettings::getInstance()->getPropertiesFile().containsKey ("firstStartDone"));

    // The editor opened again runs nothing again.
    product.closeEditor();
    product.openEditor();
    pumpPendingMessages (300);
    // This count includes the library update that was filtered out of the list above, hence the
    // extra one for a fresh library. FirstStartAnsweredNo expects 1 + 1 = 2, NoArchive 0 + 1 = 1
    // and SecondStart 0 + 0 = 0.
    EXPECT_EQ (dialogs.getRequests ("task").size(), tasks.size() + (c.startedBefore ? 0u : 1u));
    EXPECT_EQ (dialogs.getRequests ("question").size(), questions.size());
}

// The row names become part of the test names, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, FirstStart,
    ::testing::Values (FirstStartCase { "FirstStartAnsweredNo", false, Archive::demo, false, false, true, true },
                       FirstStartCase { "FirstStartAnsweredYes", false, Archive::demo, false, true, true, true },
                       FirstStartCase { "SecondStart", true, Archive::demo, false, std::nullopt, false, true },
                       FirstStartCase { "RestoredState", false, Archive::demo, true, false, true, false },
                       FirstStartCase { "NoArchive", false, Archive::absent, false, false, false, false },
                       FirstStartCase { "CorruptArchive", false, Archive::corrupt, false, false, true, false }),
    [] (const auto& tested) { return std::string (tested.param.name); });
} // namespace
