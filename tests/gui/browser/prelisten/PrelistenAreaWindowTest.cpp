/*
 * Drives the browser's prelisten area inside the running product: which sample plays for a
 * selection, how ratings and tags are edited and stored, how a sample is loaded onto a key, and
 * how the toggles and signs look. The fixture indexes a small soundbank, opens the editor on the
 * browser and keeps the samples' URLs and ids in two parallel lists, so tests name samples by
 * index. Actions go through the window peer or straight to the area; results are read from the
 * components and, for stored values, from the database. Much of the work arrives through messages,
 * hence the pumping before checks.
 */
#include "gui/keys/LoopInfoComponent.h"
#include "gui/look/Palette.h"
#include "player/loop/VendrilLoop.h"
#include "tests/gui/support/ButtonProbes.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** Counts the library's change messages: one per rebuild of its tree. */
struct RebuildCounter final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The product with its editor on screen showing the browser and a scripted dialog service,
    over a soundbank "Alpha" whose folder "Loops" holds three samples and an entry named like a
    sample that holds no audio. */
class PrelistenWindow : public ::testing::Test
{
protected:
    // The order matters: the first start has to finish before the soundbank is added, the rows
    // have to exist before their ids are read, and the rebuild counter joins last.
    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> ([this] {
            auto service = std::make_unique<ScriptedDialogService>();
            service->script (false);
            // Keeps a plain pointer before ownership passes to the product; it is valid until the
            // product is destroyed in TearDown.
            dialogs = service.get();
            return service;
        });
        // An empty file means there is no demo soundbank to install, so the library holds just the
        // four entries added below.
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        editor = &product->openEditor();
        // Keys sent to the peer go to the focused component, so the typing tests need the window
        // to have focus.
        editor->getPeer()->grabFocus();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && ! library().isUpdatingTables(); }, 20000));

        TestSoundbank alpha ("Alpha", "9001-TEST");
        for (const auto* path : { "Loops/01syn120_C_1.wav", "Loops/02bse120_a_1.wav", "Loops/03drm120_a_1.wav" })
            alpha.addWav (path);
        // Named like a sample but filled with text, this entry becomes index 3, the one that fails
        // to load.
        alpha.addOtherFile ("Loops/04bad120_a_1.wav", "no audio here");
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        db = std::make_unique<DatabaseProbe> (SQLiteDatabase());
        // Both queries sort by name, so urls[i] and ids[i] describe the same sample. Changing one
        // order without the other would break the tests that use both.
        urls = db->queryStrings ("SELECT url FROM Sample ORDER BY name");
        for (const auto& id : db->queryStrings ("SELECT id FROM Sample ORDER BY name"))
            ids.add (id.getLargeIntValue());
        ASSERT_EQ (urls.size(), 4) << "the entry without audio is indexed as a sample too";

        auto& main = product->getMainComponent();
        main.switchToScreen (main.getBrowserScreen(), 0);
        library().rebuildTopItems();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return columns().getList (0) != nullptr && columns().getList (0)->getItemModel().getNumRows() > 0; }));
        // Lets leftover messages run out before the counter is attached; a late change message
        // from this setup would otherwise count as a rebuild in a test.
        pumpPendingMessages (100);
        library().addChangeListener (&rebuilds);
    }

    void TearDown() override
    {
        // Must precede the reset, because library() is reached through the product. The counter
        // itself outlives both steps.
        library().removeChangeListener (&rebuilds);
        product.reset();
    }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    BrowserScreen& screen() const { return product->getMainComponent().getBrowserScreen(); }
    BrowserFolderContainer& columns() const { return screen().getListArea().getFolderContainer(); }
    BrowserPrelistenArea& area() const { return screen().getPrelistenArea(); }
    VendrilPrelistenChain& chain() const { return instance().getEngine().getPrelistenChain(); }

    // Hands the selection straight to the area, in the order given and without touching the
    // columns. The order matters to tests that expect the first sample to play.
    void select (std::initializer_list<int> samples)
    {
        juce::StringArray selectedUrls;
        juce::Array<juce::int64> selectedIds;
        for (auto i : samples)
        {
            selectedUrls.add (urls[i]);
            selectedIds.add (ids[i]);
        }
        area().setSelection (selectedUrls, selectedIds);
    }

    // Waits until the row lies under the chosen point and a click there would reach the list, then
    // pumps for 250 ms so the next column can open. A failed ASSERT leaves this helper but not the
    // test that called it.
    void clickRow (int column, int row)
    {
        auto* list = columns().getList (column);
        ASSERT_NE (list, nullptr) << "column " << column << " is not open";
        const auto y = list->getRowPosition (row, true).getCentreY();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return list->getRowContainingPosition (10, y) == row && reachesThroughPeer (*list, { 10, y }); }));
        clickThroughPeer (*list, { 10, y });
        pumpPendingMessages (250);
    }

    // Stars are numbered from 1 here and from 0 in the component: clickStar (4) presses getStar
    // (3).
    void clickStar (int star)
    {
        auto& button = area().getRatingStars().getStar (star - 1);
        clickThroughPeer (button, button.getLocalBounds().getCentre());
        pumpPendingMessages (20);
    }

    /** Types the text into the focused editor through the peer, then the key. */
    void type (const juce::String& text, int finalKey)
    {
        auto* peer = editor->getPeer();
        for (auto c : text)
            peer->handleKeyPress (juce::KeyPress (c, {}, c));
        peer->handleKeyPress (juce::KeyPress (finalKey));
        pumpPendingMessages (50);
    }

    // Returns the tags in the order they were inserted, which can differ from the order the tag
    // editor shows.
    juce::StringArray storedTags (int sample) const
    {
        return db->queryStrings ("SELECT tag FROM SampleTag WHERE sampleId = " + juce::String (ids[sample]) + " ORDER BY id");
    }

    juce::int64 storedRating (int sample) const { return db->queryInt ("SELECT rating FROM Sample WHERE id = " + juce::String (ids[sample])); }

    /** Marks the first keys as holding a sample, as the engine does once a sample is loaded. */
    void fillKeys (int count)
    {
        for (int key = 0; key < count; ++key)
            instance().getEngine().getLoop (key)->getControllable()->getParameter ("totalLength")->getValue()->setFromInt (44100);
    }

    // Declared first and therefore destroyed last, after the product and the database probe that
    // work inside it.
    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    ScriptedDialogService* dialogs = nullptr;
    VendrilPluginEditor* editor = nullptr;
    // Made once the product has set the library's path.
    std::unique_ptr<DatabaseProbe> db;
    juce::StringArray urls;
    juce::Array<juce::int64> ids;
    RebuildCounter rebuilds;
};

TEST_F (PrelistenWindow, TheSelectionDecidesWhatPlaysAndWhatIsShown)
{
    ASSERT_TRUE (db->run ("UPDATE Sample SET rating = 4 WHERE id = " + juce::String (ids[1])));
    // Inserted as warm, then deep, but expected below as "deep, warm": the editor does not follow
    // the order of insertion.
    ASSERT_TRUE (db->run ("INSERT INTO SampleTag (sampleId, tag) VALUES (" + juce::String (ids[1]) + ", 'warm'), (" + juce::String (ids[1]) + ", 'deep')"));
    area().setPlaying (true);

    select ({ 0, 1 });
    EXPECT_EQ (area().getCurrentUrl(), urls[0]);
    EXPECT_EQ (area().getNameLabel().getText(), "2 samples selected in browser, listening to 01syn120_C_1");
    // With several samples selected there is no single rating to show, which reads as -1; an empty
    // selection gives the same value.
    EXPECT_EQ (area().getRatingStars().getRating(), -1);

    // Sample 0 comes second in this selection, so keeping it shows that the playing sample wins
    // over the first one listed.
    select ({ 2, 0 });
    EXPECT_EQ (area().getCurrentUrl(), urls[0]) << "a selection that still holds the playing sample keeps it";
    select ({ 1, 2 });
    EXPECT_EQ (area().getCurrentUrl(), urls[1]) << "one without it switches to its first";

    select ({ 1 });
    EXPECT_EQ (area().getNameLabel().getText(), sampleDisplayNameFromUrl (urls[1]));
    EXPECT_EQ (area().getTagEditor().getText(), "deep, warm");
    EXPECT_EQ (area().getRatingStars().getRating(), 4);

    auto& source = chain().getPrelistenSource();
    // The chain loads in its own time, so its source is awaited, while the area's current URL can
    // be checked at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return source.getCurrentUrl() == urls[1]; })) << "the chain loads the sample shown";
    select ({});
    EXPECT_TRUE (pumpMessagesUntil ([&] { return source.getCurrentUrl().isEmpty(); })) << "the chain's sample stops";
    EXPECT_EQ (area().getCurrentUrl(), "");
    EXPECT_TRUE (area().isPlaying()) << "an empty selection stops the sample, not prelisten";
    EXPECT_EQ (area().getNameLabel().getText(), "");
    EXPECT_EQ (area().getRatingStars().getRating(), -1);
    select ({ 2 });
    EXPECT_EQ (area().getCurrentUrl(), urls[2]);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return source.getCurrentUrl() == urls[2]; })) << "the next selection plays at once";
}

TEST_F (PrelistenWindow, ASampleThatCannotBeReadSaysWhyInTheNameLine)
{
    area().setPlaying (true);
    select ({ 3 });
    ASSERT_TRUE (pumpMessagesUntil ([this] { return chain().getLastLoadError().isNotEmpty(); }));
    // The chain records its error first and the name line follows through a later message, so the
    // two are awaited one after the other.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return area().getNameLabel().getText() == chain().getLastLoadError(); }))
        << area().getNameLabel().getText();
    EXPECT_EQ (area().getNameLabel().findColour (juce::Label::textColourId), Palette::highlightColour);
}

TEST_F (PrelistenWindow, NextCyclesThroughSeveralSamplesAndMovesTheLastColumnForOne)
{
    select ({ 0, 1, 2 });
    juce::StringArray heard;
    // Four clicks over three samples record 0, 1, 2 and 0 again. The URL is noted before the
    // click, so sample 1 is current after the loop and one step back gives sample 0.
    for (int step = 0; step < 4; ++step)
    {
        heard.add (area().getCurrentUrl());
        clickThroughPeer (area().getNextButton(), area().getNextButton().getLocalBounds().getCentre());
    }
    EXPECT_EQ (heard, juce::StringArray (urls[0], urls[1], urls[2], urls[0]));
    area().previousSample();
    EXPECT_EQ (area().getCurrentUrl(), urls[0]);

    // Clicking the first row in the first two columns opens the third, whose rows are the ones
    // that next and previous move through when a single sample is selected.
    clickRow (0, 0);
    clickRow (1, 0);
    ASSERT_EQ (columns().getNumColumns(), 3);
    const auto rows = columns().getLastList()->getItemModel().getNumRows();
    // Starts on the last row but one: the first step reaches the last row, the second wraps to row
    // 0, and one step back wraps to the last row again.
    clickRow (2, rows - 2);
    const auto before = area().getSelectedUrls();
    area().nextSample();
    ASSERT_EQ (area().getSelectedUrls().size(), 1);
    EXPECT_NE (area().getSelectedUrls(), before);
    area().nextSample();
    EXPECT_EQ (area().getSelectedUrls()[0], columns().getLastList()->getItemModel().getItem (0)->getUrl()) << "wraps to the first row";
    area().previousSample();
    EXPECT_EQ (area().getSelectedUrls()[0], columns().getLastList()->getItemModel().getItem (rows - 1)->getUrl());
}

// A rating before the click, the star clicked (from 1) and the rating expected afterwards.
struct StarClick
{
    const char* name;
    int stored, clicked, expected;
};

void PrintTo (const StarClick& c, std::ostream* out) { *out << c.name; }

// The base fixture already derives from Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PrelistenStars : public PrelistenWindow, public ::testing::WithParamInterface<StarClick>
{
};

TEST_P (PrelistenStars, AClickOnTheHighestFilledStarTakesOneAway)
{
    const auto c = GetParam();
    // Without a WHERE clause this rates all four samples alike, so a write that strays to sample 0
    // would show in the last check.
    ASSERT_TRUE (db->run ("UPDATE Sample SET rating = " + juce::String (c.stored)));
    select ({ 1 });
    ASSERT_EQ (area().getRatingStars().getRating(), c.stored);
    clickStar (c.clicked);
    EXPECT_EQ (storedRating (1), c.expected);
    EXPECT_EQ (area().getRatingStars().getRating(), c.expected);
    EXPECT_EQ (storedRating (0), c.stored) << "unselected samples keep theirs";
}

// A click sets the rating to the star's number, unless that star is already the highest filled
// one: at 3 the third star gives 2, at 1 the first gives 0. At 5 the first star gives 1, since it
// is not the highest.
INSTANTIATE_TEST_SUITE_P (Table, PrelistenStars,
                          ::testing::Values (StarClick { "ThirdStarAtThree", 3, 3, 2 }, StarClick { "ThirdStarAtTwo", 2, 3, 3 }, StarClick { "FirstStarAtOne", 1, 1, 0 },
                                             StarClick { "FirstStarAtFive", 5, 1, 1 }));

TEST_F (PrelistenWindow, ARatingIsStoredForEverySelectedSampleAndRebuildsWhileFavoritesFilters)
{
    select ({ 0, 2 });
    clickStar (4);
    EXPECT_EQ (storedRating (0), 4);
    EXPECT_EQ (storedRating (2), 4);
    EXPECT_EQ (storedRating (1), 0);
    // A rebuild would be reported by message, so the loop has to run before a count of 0 means
    // anything.
    pumpPendingMessages (50);
    EXPECT_EQ (rebuilds.count, 0) << "no rebuild without the filter";

    // Switching the filter on rebuilds the tree once by itself, so the count stands at 1 before
    // the click and the rating must raise it to 2.
    library().getFilterOptions().setFilter ("Favorites", 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return rebuilds.count == 1; }));
    clickStar (2);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return rebuilds.count == 2; })) << "the columns follow the new rating";
}

TEST_F (PrelistenWindow, AFailedRatingIsReportedAndTheStarsKeepTheStoredOne)
{
    // The rating of 2 has to be stored before the trigger exists, because the trigger aborts
    // updates of that column from then on. Its message text is what the dialog must pass on.
    ASSERT_TRUE (db->run ("UPDATE Sample SET rating = 2"));
    ASSERT_TRUE (db->run ("CREATE TRIGGER refuseRating BEFORE UPDATE OF rating ON Sample BEGIN SELECT RAISE(ABORT, 'ratings are frozen'); END"));
    select ({ 1 });
    clickStar (5);
    const auto messages = dialogs->getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Failed to save rating");
    EXPECT_TRUE (messages[0].text.contains ("ratings are frozen")) << messages[0].text;
    EXPECT_EQ (area().getRatingStars().getRating(), 2);
    EXPECT_EQ (storedRating (1), 2);
}

TEST_F (PrelistenWindow, ReturnStoresTheTagsAndEscapeRestoresThem)
{
    select ({ 0, 2 });
    auto& tags = area().getTagEditor();
    // The click gives the tag editor keyboard focus; without it the keys sent to the peer would
    // not reach the editor.
    clickThroughPeer (tags, tags.getLocalBounds().getCentre());
    ASSERT_TRUE (tags.hasKeyboardFocus (false));
    type ("dark, loop", juce::KeyPress::returnKey);
    // The text is split at the comma and trimmed into two tags, stored for both selected samples.
    EXPECT_EQ (storedTags (0), juce::StringArray ({ "dark", "loop" }));
    EXPECT_EQ (storedTags (2), juce::StringArray ({ "dark", "loop" }));
    // Black with a dim outline is the idle look; it shows that the edit ended with the save.
    EXPECT_EQ (tags.findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_EQ (tags.findColour (juce::TextEditor::outlineColourId), Palette::highlightDimColour);

    select ({ 0 });
    EXPECT_EQ (tags.getText(), "dark, loop");
    clickThroughPeer (tags, tags.getLocalBounds().getCentre());
    // Escape discards the typed character, so neither the text nor the stored tags change.
    type ("x", juce::KeyPress::escapeKey);
    EXPECT_EQ (tags.getText(), "dark, loop");
    EXPECT_EQ (storedTags (0), juce::StringArray ({ "dark", "loop" }));
    EXPECT_EQ (rebuilds.count, 0);

    library().getFilterOptions().setFilter ("Tags", 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return rebuilds.count == 1; }));
    // Replaces the whole text and sends return directly to the editor. Saving replaces the old
    // tags instead of adding to them: "dark" and "loop" give way to "bright".
    tags.setText ("bright");
    tags.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return rebuilds.count == 2; })) << "the tag columns follow";
    EXPECT_EQ (storedTags (0), juce::StringArray ("bright"));
}

TEST_F (PrelistenWindow, AFailedTagSaveIsReportedAndKeepsTheTypedText)
{
    // Makes the database refuse new tags, so the save fails after return was pressed.
    ASSERT_TRUE (db->run ("CREATE TRIGGER refuseTags BEFORE INSERT ON SampleTag BEGIN SELECT RAISE(ABORT, 'tags are frozen'); END"));
    select ({ 1 });
    auto& tags = area().getTagEditor();
    clickThroughPeer (tags, tags.getLocalBounds().getCentre());
    type ("lost", juce::KeyPress::returnKey);

    const auto messages = dialogs->getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Failed to save tags");
    EXPECT_TRUE (messages[0].text.contains ("tags are frozen")) << messages[0].text;
    // The typed text and the bright editing colour remain, so the user can try again without
    // typing the tags anew.
    EXPECT_EQ (tags.getText(), "lost");
    EXPECT_EQ (tags.findColour (juce::TextEditor::backgroundColourId), Palette::highlightBrightColour);
    EXPECT_TRUE (storedTags (1).isEmpty());
}

// A fresh installation's first start puts the demo's samples on the first keys; the load button
// then puts the prelistened sample, with the prelisten's pitch and formant, on the key after them.
TEST (PrelistenAfterFirstStart, LoadPutsThePrelistenedSampleOnTheFirstEmptyKeyAsOneUndoableStep)
{
    // Builds its own product instead of using the fixture, whose locator leaves out the demo that
    // this test needs.
    ScopedHome home;
    const auto archive = home.getChildFile ("Vendril 2 Demo.vendril");
    ASSERT_TRUE (vendril::tools::writeDemoSoundbank (archive));
    InProcessProduct product ([] {
        auto dialogs = std::make_unique<ScriptedDialogService>();
        dialogs->script (false);
        return dialogs;
    });
    auto& instance = product.getProcessor().getPlayerInstance();
    // Set before messages are pumped, so that the first start, awaited below, finds the archive.
    instance.setDemoSoundbankLocator ([archive] { return archive; });
    product.openEditor().getPeer()->grabFocus();
    VendrilSoundbank::Ptr demo;
    // The condition also assigns demo, so the pointer is set once the wait succeeds.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return instance.haveFirstStartActionsRun() && (demo = instance.getLibraryDatabase().getSoundbankByTitle ("Vendril 2 Demo")) != nullptr; }, 60000));

    auto& engine = instance.getEngine();
    const auto samples = demo->collectSamples();
    const int filled = samples.size();
    ASSERT_EQ (filled, 10);
    // Indexing the demo and filling its keys finish separately. Until keys 0 to 9 are loaded, key
    // 10 could not be counted on as the first empty one.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        for (int key = 0; key < filled; ++key)
            if (! engine.loopHasSample (key))
                return false;
        return true;
    },
                                    60000))
        << "the demo's keys are prepared";

    auto& main = product.getMainComponent();
    main.switchToScreen (main.getBrowserScreen(), 0);
    auto& area = main.getBrowserScreen().getPrelistenArea();
    auto& stretch = engine.getPrelistenChain().getTimeStretchSource();
    // The pitch and formant set here on the prelisten chain must turn up on the key after loading.
    stretch.getPitchSemitonesParameter().getValue()->setFromInt (3);
    stretch.getFormantFactorParameter().getValue()->setFromDouble (1.25);
    const auto sample = samples[3];
    area.selectSingleSample (sample->getUrl(), sample->getId());
    auto& load = area.getLoadButton();
    ASSERT_TRUE (load.isEnabled());

    clickThroughPeer (load, load.getLocalBounds().getCentre());
    // Keys count from 0, so with ten demo samples on keys 0 to 9 the first empty key is 10.
    const auto value = [&] (const juce::String& name) { return engine.getLoop (10)->getControllable()->getParameter (name)->getValue()->getAsString(); };
    EXPECT_EQ (value ("fileName"), sample->getUrl());
    EXPECT_EQ (value ("pitchSemitones.xyMode").getIntValue(), 3);
    EXPECT_DOUBLE_EQ (value ("formantFactor.xyMode").getDoubleValue(), 1.25);
    // Loading also moves the edit focus and the keyboard selection to the new key.
    EXPECT_EQ (engine.getEditLoopIndexParameter()->getValue()->getAsInt(), 10);
    EXPECT_EQ (product.getMainComponent().getKeyAssignmentArea().getKeyboard().getSelectedKeys(), juce::Array<int> (10));
    auto& undo = instance.getUndoManager();
    // Takes the part between the last slash and the last dot: "Loops/01syn120_C_1.wav" would give
    // "01syn120_C_1".
    const auto name = sample->getUrl().fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
    EXPECT_EQ (undo.getUndoDescription(), "Load Sample '" + name + "'");

    // One undo must empty key 10 again and leave key 9 with its demo sample, so the load is a step
    // apart from the demo's own.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (value ("fileName"), "");
    EXPECT_EQ (engine.getLoop (9)->getControllable()->getParameter ("fileName")->getValue()->getAsString(), samples[9]->getUrl());
}

TEST_F (PrelistenWindow, LoadIsDisabledWhileEveryKeyHoldsASample)
{
    auto& keyboard = product->getMainComponent().getKeyAssignmentArea().getKeyboard();
    auto& load = area().getLoadButton();
    select ({ 0 });
    EXPECT_TRUE (load.isEnabled());

    fillKeys (72);
    // Selects a key after changing the lengths, before waiting for the button; key 4 is used
    // further down so that the selection really changes again.
    keyboard.selectSingleKey (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! load.isEnabled(); }));
    // Calls the load directly, past the disabled button: with no empty key it must not record an
    // undoable action.
    area().loadSampleToKey();
    EXPECT_EQ (instance().getUndoManager().getNumActionsInCurrentTransaction(), 0);

    // Emptying a single key in the middle is enough to enable loading again.
    instance().getEngine().getLoop (40)->getControllable()->getParameter ("totalLength")->getValue()->setFromInt (0);
    keyboard.selectSingleKey (4);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return load.isEnabled(); }));
}

TEST_F (PrelistenWindow, SyncFlipsTheChainsTempoSyncAndUserbanksShowsTheirArea)
{
    auto& sync = area().getSyncToggle();
    // The test compares with the state found here, so it does not depend on which setting is the
    // default.
    const bool before = chain().isSyncToMaster();
    EXPECT_EQ (sync.getToggleState(), before);
    clickThroughPeer (sync, sync.getLocalBounds().getCentre());
    EXPECT_EQ (chain().isSyncToMaster(), ! before);
    EXPECT_EQ (sync.getToggleState(), ! before);

    auto& userbanks = screen().getUserbankArea();
    auto& toggle = area().getUserbankToggle();
    const auto listHeight = screen().getListArea().getHeight();
    ASSERT_FALSE (userbanks.isVisible());
    clickThroughPeer (toggle, toggle.getLocalBounds().getCentre());
    EXPECT_TRUE (userbanks.isVisible());
    EXPECT_TRUE (toggle.getToggleState());
    // The list gives up 82.5 % of the userbank area's height, rounded: an area 200 pixels high
    // would cost it 165. Closing the area must restore the exact old height.
    EXPECT_EQ (screen().getListArea().getHeight(), listHeight - juce::roundToInt (userbanks.getHeight() * 0.825));

    clickThroughPeer (toggle, toggle.getLocalBounds().getCentre());
    EXPECT_FALSE (userbanks.isVisible());
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (screen().getListArea().getHeight(), listHeight);
}

TEST_F (PrelistenWindow, TwoFilledStarsAndThePauseSign)
{
    ASSERT_TRUE (db->run ("UPDATE Sample SET rating = 2 WHERE id = " + juce::String (ids[0])));
    select ({ 0 });
    clickThroughPeer (area().getPlayButton(), area().getPlayButton().getLocalBounds().getCentre());
    ASSERT_TRUE (area().isPlaying());
    EXPECT_TRUE (area().getPlayButton().getToggleState());
    pumpPendingMessages (50);

    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    keepScreenshot (shot, "prelisten-area-two-stars-pause");
    // Converts a point in a component to editor coordinates and reads it from the one snapshot
    // above, which shows the playing state.
    const auto at = [&] (juce::Component& c, juce::Point<int> p) {
        const auto q = editor->getLocalPoint (&c, p);
        return shot.getPixelAt (q.x, q.y);
    };
    auto& stars = area().getRatingStars();
    // A filled star shows its orange under the on state's darkening; an empty one is hollow.
    for (int i = 0; i < 5; ++i)
    {
        auto& star = stars.getStar (i);
        const auto middle = at (star, star.getLocalBounds().getCentre());
        if (i < 2)
            EXPECT_TRUE (near (middle, Palette::highlightColour.overlaidWith (juce::Colours::black.withAlpha (0.5f)))) << i;
        else
            EXPECT_TRUE (near (middle, Palette::backgroundColour)) << i;
    }
    // The pause sign stands where the play sign was: the middle of the button changes.
    auto& play = area().getPlayButton();
    const auto middle = play.getLocalBounds().getCentre();
    const auto paused = at (play, middle);
    area().setPlaying (false);
    // The first snapshot still shows the playing state, so a second one is needed after stopping;
    // both are read at the same point.
    const auto stopped = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto q = editor->getLocalPoint (&play, middle);
    EXPECT_FALSE (near (stopped.getPixelAt (q.x, q.y), paused)) << "play and pause signs look the same";
}
} // namespace
