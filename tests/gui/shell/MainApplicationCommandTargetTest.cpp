/*
 * Drives the application commands of a running product through its command manager or its editor
 * and checks what they list, change and ask. The fixture opens the editor with a scripted dialog
 * service: a test queues the answers first, invokes a command, then reads back the requests that
 * the service recorded. The userbank tests use one loop parameter as a witness of the state that
 * is saved, loaded and undone. The audio setup needs a device manager, so its test builds a
 * product of its own.
 */
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/AboutBoxContent.h"

#include "player/settings/VendrilSettings.h"
#include "player/userbank/UserbankActions.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <optional>

namespace
{
using vendril::test::InProcessProduct;
using vendril::test::pumpPendingMessages;
using vendril::test::ScopedHome;
using vendril::test::ScriptedDialogService;

class MainCommands : public ::testing::Test
{
protected:
    MainCommands() : product ([] { return std::make_unique<ScriptedDialogService>(); }) { product.openEditor(); }

    ScriptedDialogService& dialogs() { return dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService()); }
    juce::ApplicationCommandManager& commands() { return product.getProcessor().getPlayerInstance().getCommandManager(); }
    VendrilEngineDispatcher& dispatcher() { return product.getProcessor().getEngine().getDispatcher(); }
    // The witness of the userbank tests: its value tells whether a load or an undo took effect,
    // and its name is looked for in the saved file.
    hrbControllableAPI::ParameterValue& reverse() { return *dispatcher().getParameter ("loop5.globalReverse")->getValue(); }

    /** Invokes the command as a menu or key press would and lets its dialogs answer. */
    bool invoke (int id)
    {
        // The false asks for a synchronous call, so the result is the command's own; the pump
        // afterwards delivers dialog answers that arrive as messages.
        const bool handled = commands().invokeDirectly (id, false);
        pumpPendingMessages();
        return handled;
    }

    /** An earlier start has happened: no introduction question comes between the commands. */
    static bool recordEarlierStart()
    {
        VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
        return true;
    }

    ScopedHome home;
    // Members are initialised in the order of their declaration, so this call runs once the home
    // is in place and before the product is made. Declared after the product, it would write the
    // record too late.
    const bool startedBefore = recordEarlierStart();
    InProcessProduct product;
};

// The plug-in offers 20003 to 20011, 20013 and 20012; the Standalone adds the audio setup and
// quitting in front. Each command has its short name and no flags; other ids are not handled.
TEST_F (MainCommands, OfferTheirListByWrapperTypeWithShortNamesAndNoFlags)
{
    auto& target = *product.getEditor();
    // Arrays are compared position by position, so 20013 standing before 20012 is part of what is
    // checked.
    const juce::Array<juce::CommandID> plugin { 20003, 20004, 20005, 20006, 20007, 20008, 20009, 20010, 20011, 20013, 20012 };

    juce::Array<juce::CommandID> listed;
    target.getAllCommands (listed);
    EXPECT_EQ (listed, plugin);

    // The wrapper type is a global of JUCE, so it is put back straight after the call; left
    // changed, it would affect later tests in the same process.
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    listed.clear();
    target.getAllCommands (listed);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    auto standalone = plugin;
    standalone.insertArray (0, juce::Array<juce::CommandID> { 20002, 20001 }.begin(), 2);
    EXPECT_EQ (listed, standalone);

    const std::pair<int, const char*> names[] = { { 20001, "Quit" },
                                                  { 20002, "Audio Setup" },
                                                  { 20003, "Load Userbank" },
                                                  { 20004, "Save Userbank" },
                                                  { 20005, "Manage Soundbanks" },
                                                  { 20006, "Setup" },
                                                  { 20007, "Setup (focus on audio tab)" },
                                                  { 20008, "Get Demo Soundbanks" },
                                                  { 20009, "Buy Soundbanks Online" },
                                                  { 20010, "Online Manual" },
                                                  { 20011, "Video Tutorials" },
                                                  { 20012, "About Vendril 2" },
                                                  { 20013, "Show Intro" } };
    // The wrapper type is the plug-in's again, yet the two Standalone commands are described as
    // well: only the list depends on the wrapper.
    for (const auto& [id, name] : names)
    {
        juce::ApplicationCommandInfo info (id);
        // Set to a non-zero value first, so that zero afterwards proves that the target writes the
        // flags itself.
        info.flags = 0x7f;
        target.getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, name) << id;
        EXPECT_EQ (info.flags, 0) << id;
        EXPECT_TRUE (info.description.isEmpty() && info.categoryName.isEmpty() && info.defaultKeypresses.isEmpty()) << id;
    }

    // 20000 and 20014 lie just outside the range of ids at either end. For an unknown id the info
    // keeps its empty name and perform returns false.
    for (const int unknown : { 20000, 20014, 1 })
    {
        juce::ApplicationCommandInfo info (unknown);
        target.getCommandInfo (unknown, info);
        EXPECT_TRUE (info.shortName.isEmpty()) << unknown;
        EXPECT_FALSE (target.perform (juce::ApplicationCommandTarget::InvocationInfo (unknown))) << unknown;
    }
    for (const char* kind : { "message", "question", "chooser", "dialog", "browser" })
        EXPECT_TRUE (dialogs().getRequests (kind).empty()) << kind;
}

// Loading a userbank through the command manager is one undoable step named after the file; undo
// gives the loop back its state, and the file's folder is remembered for the next chooser.
TEST_F (MainCommands, LoadingAUserbankIsOneNamedUndoableStep)
{
    const auto folder = home.getChildFile ("banks");
    folder.createDirectory();
    const auto bank = folder.getChildFile ("My Bank.xml");
    // Saved as true and then set to false, so that the load has a visible effect and the undo has
    // a different value to return to.
    reverse().setFromBool (true);
    // Performed directly and not through the undo manager, so that saving adds no step to the
    // history checked below.
    ASSERT_TRUE (SaveUserbankAction (product.getProcessor().getEngine(), bank).perform());
    reverse().setFromBool (false);

    const auto registered = commands().getNumCommands();
    dialogs().script (bank);
    ASSERT_TRUE (invoke (20003));
    ASSERT_EQ (dialogs().getRequests ("chooser").size(), 1u);
    EXPECT_EQ (dialogs().getRequests ("chooser")[0].title, "Load userbank from XML file");
    EXPECT_TRUE (reverse().getAsBool());
    EXPECT_EQ (commands().getNumCommands(), registered);

    auto& undo = product.getProcessor().getPlayerInstance().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Load Userbank 'My Bank'");
    EXPECT_EQ (VendrilSettings::getInstance()->getUserbankFolder(), folder);
    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (reverse().getAsBool());
}

// The file checked is bank.xml in each row, whichever form of the name was typed.
struct SaveCase
{
    const char* typed;
    bool existsBefore;
    std::optional<bool> overwriteAnswer; // asked only when ".xml" was added and that file exists
    bool written;
};

void PrintTo (const SaveCase& c, std::ostream* os)
{
    *os << c.typed << (c.existsBefore ? ", bank.xml exists" : "");
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one MainCommands already has.
class SaveUserbankCommand : public MainCommands, public ::testing::WithParamInterface<SaveCase>
{
};

// The typed name gets ".xml" when it has no such extension; an existing file of that name is
// asked about before it is replaced, and only "Overwrite" replaces it.
TEST_P (SaveUserbankCommand, WritesTheStateToTheNameWithXmlAskingBeforeReplacing)
{
    const auto& c = GetParam();
    const auto target = home.getChildFile ("bank.xml");
    // This text is not XML, so the parsing below succeeds only if the command has really replaced
    // the file.
    if (c.existsBefore)
        target.replaceWithText ("old");
    reverse().setFromBool (true);

    dialogs().script (home.getChildFile (c.typed));
    if (c.overwriteAnswer)
        dialogs().script (*c.overwriteAnswer);
    ASSERT_TRUE (invoke (20004));

    EXPECT_EQ (dialogs().getRequests ("question").size(), c.overwriteAnswer ? 1u : 0u);
    EXPECT_EQ (dialogs().getNumUnusedAnswers(), 0u);
    if (c.written)
    {
        const auto saved = juce::parseXML (target);
        ASSERT_NE (saved, nullptr);
        EXPECT_TRUE (saved->hasTagName ("state"));
        EXPECT_TRUE (target.loadFileAsString().contains ("globalReverse"));
        EXPECT_EQ (VendrilSettings::getInstance()->getUserbankFolder(), home.get());
    }
    else
    {
        EXPECT_EQ (target.loadFileAsString(), "old");
    }
    // Typed as "bank", the name must not leave a file without extension; typed as "bank.xml", it
    // must not get a second one.
    EXPECT_FALSE (home.getChildFile ("bank").exists());
    EXPECT_FALSE (home.getChildFile ("bank.xml.xml").exists());
}

INSTANTIATE_TEST_SUITE_P (Names, SaveUserbankCommand,
                          ::testing::Values (SaveCase { "bank", false, std::nullopt, true }, SaveCase { "bank.xml", true, std::nullopt, true },
                                             SaveCase { "bank", true, false, false }, SaveCase { "bank", true, true, true }),
                          [] (const auto& tested) {
                              // GoogleTest takes only letters, digits and underscores here, hence
                              // the replaced dot. The rows become bank_new, bank_xml_existing,
                              // bank_existing_keep and bank_existing_overwrite; without the last
                              // suffix the final two would share a name.
                              return juce::String (tested.param.typed).replace (".", "_").toStdString() + (tested.param.existsBefore ? "_existing" : "_new")
                                     + (tested.param.overwriteAnswer ? (*tested.param.overwriteAnswer ? "_overwrite" : "_keep") : "");
                          });

// A cancelled chooser changes nothing: no file, no undo step, no remembered folder.
TEST_F (MainCommands, CancelledChoosersChangeNothing)
{
    const auto folderBefore = VendrilSettings::getInstance()->getUserbankFolder();

    for (const int id : { 20003, 20004 })
    {
        // An empty File stands for a cancelled chooser. The command still counts as handled, so
        // the call returns true.
        dialogs().script (juce::File());
        ASSERT_TRUE (invoke (id));
    }

    EXPECT_EQ (dialogs().getRequests ("chooser").size(), 2u);
    EXPECT_FALSE (product.getProcessor().getPlayerInstance().getUndoManager().canUndo());
    EXPECT_EQ (VendrilSettings::getInstance()->getUserbankFolder(), folderBefore);
    EXPECT_EQ (home.get().findChildFiles (juce::File::findFiles, false, "*.xml").size(), 0);
}

// When no browser starts, the user gets the address to copy, without its query.
TEST_F (MainCommands, AWebPageThatCannotOpenShowsTheAddressWithoutItsQuery)
{
    dialogs().script (false);
    ASSERT_TRUE (invoke (20010));

    const auto address = MainApplicationCommandTarget::getWebPageAddress (20010);
    // Without a query in the address, the text comparison below would hold even if nothing were
    // cut off.
    ASSERT_TRUE (address.contains ("?"));
    ASSERT_EQ (dialogs().getRequests ("browser").size(), 1u);
    EXPECT_EQ (dialogs().getRequests ("browser")[0].text, address);
    const auto messages = dialogs().getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Failed to open default web browser");
    // The first false leaves out the question mark too: "page?a=1" would become "page".
    EXPECT_EQ (messages[0].text, "Please copy&paste the following URL to your browser: " + address.upToFirstOccurrenceOf ("?", false, false));

    dialogs().script (true);
    ASSERT_TRUE (invoke (20008));
    // Still the one message from the failed launch, so a page that opens adds none.
    EXPECT_EQ (dialogs().getRequests ("message").size(), 1u);
}

// With the Standalone's device manager, the audio setup shows JUCE's device selector in a dialog
// titled "Audio Settings", 450 pixels wide (the selector fits its height to its controls).
TEST (MainCommandsInTheStandalone, AudioSetupShowsTheDeviceSelector)
{
    ScopedHome home;
    // Declared before the product, which gets a pointer to it, so that it is destroyed after the
    // product.
    juce::AudioDeviceManager devices;
    InProcessProduct product ([] { return std::make_unique<ScriptedDialogService>(); }, [&devices] { return &devices; });
    product.openEditor();
    auto& dialogs = dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService());

    ASSERT_TRUE (product.getEditor()->perform (juce::ApplicationCommandTarget::InvocationInfo (MainApplicationCommandTarget::audioSetup)));

    const auto requests = dialogs.getRequests ("dialog");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Audio Settings");
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (dialogs.getDialogs()[0].get());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), 450);
}

// The about box comes as a dialog of its own; "Show Intro" lays the introduction over everything.
TEST_F (MainCommands, AboutAndIntroShowTheirContent)
{
    ASSERT_TRUE (invoke (20012));
    ASSERT_EQ (dialogs().getDialogs().size(), 1u);
    EXPECT_NE (dynamic_cast<AboutBoxContent*> (dialogs().getDialogs()[0].get()), nullptr);

    // The introduction is not a dialog, so it is looked for in the main component and not among
    // the recorded dialogs.
    ASSERT_TRUE (invoke (20013));
    EXPECT_TRUE (product.getMainComponent().isTutorialShown());
}
} // namespace
