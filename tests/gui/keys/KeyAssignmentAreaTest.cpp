/*
 * Exercises the key assignment area without a window, bound by a connector to a real player
 * instance over a library whose answers the test sets. A test selects keys on the keyboard, clicks
 * a button or picks a box item, pumps the message loop so that posted clicks and parameter changes
 * arrive, and then reads engine parameters by paths such as "loop4.fileName". The same path is
 * followed backwards where a parameter is set and the child has to show it. The layout cases stand
 * apart: they build a bare area and compare the bounds of its children.
 */
#include "gui/keys/KeyAssignmentArea.h"

#include "gui/keys/LoopActions.h"
#include "gui/shell/VendrilComponentConnector.h"
#include "library/sqlite/SQLiteDatabase.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace vendril::test;

/** Two soundbanks whose random replacement flags the test sets, and a fixed answer for similar
    samples: the table's replacement, or the sample itself when the table has none, as the
    library answers. */
class TwoSoundbankLibrary final : public EmptySampleLibrary
{
public:
    int getNumSoundbanks() override { return soundbanks.size(); }
    VendrilSoundbank::Ptr getSoundbank (int index) override { return soundbanks[index]; }

    // Answers by position: entry i of the result and of the families belongs to entry i of the
    // question. With beat.wav mapped to groove.wav, asking for chord and beat gives chord and
    // groove. The question is kept so that a test can check its order.
    juce::StringArray findSimilarSamples (const juce::StringArray& urls, juce::StringArray& families) override
    {
        asked = urls;
        juce::StringArray found;
        for (const auto& url : urls)
        {
            const auto similar = replacements.find (url);
            found.add (similar != replacements.end() ? similar->second : url);
            families.add ({});
        }
        return found;
    }

    // The flag goes in through the soundbank's constructor, so changing it means making both banks
    // anew. Nobody is told of the change; whoever showed the old flags has to be made to ask
    // again.
    void setRandomEnabled (bool first, bool second)
    {
        soundbanks.clear();
        soundbanks.add (new VendrilSoundbank (database, 1, "/banks/a.vendril", "A", "Bank A", "House", first));
        soundbanks.add (new VendrilSoundbank (database, 2, "/banks/b.vendril", "B", "Bank B", "Funk", second));
    }

    std::map<juce::String, juce::String> replacements;
    juce::StringArray asked;

private:
    // Declared before the soundbanks, which are built on it, so that it is destroyed after them.
    SQLiteDatabase database { ":memory:" };
    juce::ReferenceCountedArray<VendrilSoundbank> soundbanks;
};

/** An area bound, as the screens bind it, to a player instance over the library above. */
class KeyArea : public ::testing::Test
{
protected:
    // The banks exist before anything is bound, and the area is inside the root before
    // connectTree, which is handed the root alone.
    KeyArea()
    {
        library->setRandomEnabled (false, false);
        root.addAndMakeVisible (area);
        connector->connectTree (root, engine().getDispatcher());
    }

    // Unbinds before the members go: the area and the root are destroyed ahead of the connector,
    // which would otherwise still be tied to components that no longer exist.
    ~KeyArea() override { connector->disconnectAll(); }

    VendrilEngine& engine() const { return instance->getEngine(); }
    juce::UndoManager& undoManager() const { return instance->getUndoManager(); }
    TwinKeyboardComponent& keyboard() { return area.getKeyboard(); }
    hrbControllableAPI::ParameterValue& value (const juce::String& path) const { return *engine().getDispatcher().getParameter (path)->getValue(); }

    /** The child of that name and kind, the n-th of them when several share the name. */
    template <typename Child>
    Child& child (const juce::String& name, int n = 0)
    {
        // The counter n goes down on a child that matches in both kind and name, because && stops
        // at the first false part. Kind matters as well as name: "master.gainDb" is the name of
        // both the gain slider and its label.
        for (auto* candidate : area.getChildren())
            if (auto* found = dynamic_cast<Child*> (candidate); found != nullptr && candidate->getName() == name && n-- == 0)
                return *found;
        ADD_FAILURE() << "no child " << name;
        return *dynamic_cast<Child*> (area.getChildComponent (0));
    }

    juce::Button& button (const char* name) { return child<juce::Button> (name); }

    /** A click as the button delivers it: its listeners run, then the change messages. */
    void click (const char* name)
    {
        // triggerClick posts a message and returns, so nothing has been clicked until the pump
        // below has run.
        button (name).triggerClick();
        pumpPendingMessages (60);
    }

    void loadKeys (std::initializer_list<std::pair<int, const char*>> keys)
    {
        // Sets the file name parameter directly, so keys are filled without a drop and without an
        // entry in the undo history.
        for (const auto& [key, url] : keys)
            value ("loop" + juce::String (key) + ".fileName").setFromString (url);
    }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    // Owned by the instance from the moment its factory wraps this pointer; the raw copy stays for
    // the test's own use. The factory must not run twice, or two owners would delete one library.
    // Stands before the instance because the factory reads it.
    TwoSoundbankLibrary* library = new TwoSoundbankLibrary();
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance (nullptr, [this] { return std::unique_ptr<VendrilSampleLibrary> (library); }) };
    MainComponentRelease mainComponentRelease { *instance };
    juce::ReferenceCountedObjectPtr<VendrilComponentConnector> connector { new VendrilComponentConnector (*instance) };
    juce::Component root;
    KeyAssignmentArea area;
};

//==================================================================================================

struct ChildPlace
{
    int index;
    const char* name;
    // x, y, width and height within the area. The bus box starts at 915 and is 310 wide, so it
    // ends at 1225, just where the gain label (1118 plus 107) ends.
    juce::Rectangle<int> bounds;
};

// Lets GoogleTest print a failing case by its index and name instead of its raw bytes.
std::ostream& operator<< (std::ostream& out, const ChildPlace& c)
{
    return out << "child " << c.index << " " << c.name;
}

class KeyAreaLayout : public ::testing::TestWithParam<ChildPlace>
{
};

TEST_P (KeyAreaLayout, PlacesEachChildByItsProportionsOfTheArea)
{
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    KeyAssignmentArea area;
    const auto& c = GetParam();

    // The area gives itself this size on construction. It is asserted first because the children's
    // places are proportions of it, and a different size would make all their numbers wrong at
    // once.
    ASSERT_EQ (area.getBounds(), juce::Rectangle<int> (0, 0, 1242, 303));
    auto* placed = area.getChildComponent (c.index);
    ASSERT_NE (placed, nullptr);
    EXPECT_EQ (placed->getName(), juce::String (c.name));
    EXPECT_EQ (placed->getBounds().toString(), c.bounds.toString());
}

// In the order the area makes its children; the output bus box lies over the gain slider and
// its label.
INSTANTIATE_TEST_SUITE_P (KeyAssignmentArea, KeyAreaLayout,
                          ::testing::Values (ChildPlace { 0, "new label", { 227, 14, 86, 36 } }, ChildPlace { 1, "new label", { 488, 14, 283, 36 } },
                                             ChildPlace { 2, "jobQueueProgress", { 279, 287, 683, 8 } }, ChildPlace { 3, "redo", { 1159, 158, 71, 98 } },
                                             ChildPlace { 4, "undo", { 1159, 61, 71, 98 } }, ChildPlace { 5, "twin keyboard", { 93, 61, 1056, 196 } },
                                             ChildPlace { 6, "mapModeCombo", { 19, 14, 174, 36 } }, ChildPlace { 7, "play", { 12, 61, 71, 98 } },
                                             ChildPlace { 8, "rnd", { 12, 158, 71, 98 } }, ChildPlace { 9, "master.gainDb", { 915, 14, 205, 36 } },
                                             ChildPlace { 10, "master.gainDb", { 1118, 14, 107, 36 } }, ChildPlace { 11, "snapCombo", { 770, 14, 112, 36 } },
                                             ChildPlace { 12, "editLoop.audibleBpm", { 318, 14, 136, 36 } },
                                             ChildPlace { 13, "editLoop.outputBus", { 915, 14, 310, 36 } }));

//==================================================================================================

TEST_F (KeyArea, TheConnectorBindsTheKeyboardAndTheProgressBar)
{
    ASSERT_EQ (keyboard().getNumChildComponents(), TwinKeyboardComponent::numKeys);

    auto& bar = child<JobQueueProgressBar> ("jobQueueProgress");
    auto& progress = engine().getSampleManager().getPreparationThread().getProgressParameter();
    pumpPendingMessages (60);
    EXPECT_FALSE (bar.isVisible()) << "the queue is idle";

    // One of four jobs done leaves work and shows the bar; four of four below hides it again.
    progress.getMaximum()->setFromInt (4);
    progress.getValue()->setFromInt (1);
    pumpPendingMessages (60);
    EXPECT_TRUE (bar.isVisible()) << "work waits in the queue";

    progress.getValue()->setFromInt (4);
    pumpPendingMessages (60);
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (KeyArea, UndoAndRedoButtonsNameTheTransactionTheyWouldReverse)
{
    auto& undo = button ("undo");
    auto& redo = button ("redo");
    pumpPendingMessages (60);
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "");

    // Only the text counts for the drop, so the details carry no source component and the default
    // position.
    const juce::DragAndDropTarget::SourceDetails drop (juce::var ("vendril:Bank/Drums/beat.wav"), nullptr, {});
    keyboard().dropOnKey (4, drop);
    // Starts a transaction of its own; without it the clearing would join the drop's transaction
    // and one undo would take back both.
    undoManager().beginNewTransaction ("Clear All Keys");
    undoManager().perform (new ClearKeyAction (engine(), 9), {});
    pumpPendingMessages (60);
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "Undo: Clear All Keys");
    EXPECT_FALSE (redo.isEnabled());
    EXPECT_EQ (redo.getTooltip(), "");

    click ("undo");
    // The history steps back by one: the drop is next to undo, named after its file without the
    // extension, and the clearing is next to redo.
    EXPECT_EQ (undo.getTooltip(), "Undo: Load Sample 'beat'");
    EXPECT_EQ (redo.getTooltip(), "Redo: Clear All Keys");
    EXPECT_EQ (value ("loop4.fileName").getAsString(), "vendril:Bank/Drums/beat.wav");

    click ("undo");
    EXPECT_EQ (value ("loop4.fileName").getAsString(), "") << "the drop is undone";
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "");
    EXPECT_EQ (redo.getTooltip(), "Redo: Load Sample 'beat'");

    click ("redo");
    EXPECT_EQ (value ("loop4.fileName").getAsString(), "vendril:Bank/Drums/beat.wav");
}

TEST_F (KeyArea, RandomReplacementNeedsASelectionAndASoundbankTakingPart)
{
    auto& rnd = button ("rnd");
    pumpPendingMessages (60);
    EXPECT_FALSE (rnd.isEnabled()) << "nothing selected, no soundbank";

    keyboard().selectSingleKey (3);
    pumpPendingMessages (60);
    EXPECT_FALSE (rnd.isEnabled()) << "no soundbank takes part";

    // The library announces nothing, so a different key is selected afterwards to give the button
    // a change on which it looks at the banks again.
    library->setRandomEnabled (false, true);
    keyboard().selectSingleKey (2);
    pumpPendingMessages (60);
    EXPECT_TRUE (rnd.isEnabled());

    // An index of -1 empties the selection.
    keyboard().selectSingleKey (-1);
    pumpPendingMessages (60);
    EXPECT_FALSE (rnd.isEnabled()) << "nothing selected";
}

TEST_F (KeyArea, RandomReplacementLoadsTheCandidatesOfTheSelectedKeysAsOneTransaction)
{
    library->setRandomEnabled (true, true);
    loadKeys ({ { 2, "vendril:Bank A/Drums/beat.wav" }, { 3, "vendril:Bank A/Bass/line.wav" }, { 4, "vendril:Bank B/Keys/chord.wav" } });
    // A mark on key 3: it has to survive the replacement, which brings a new file but no pitch.
    value ("loop3.pitchSemitones.xyMode").setFromDouble (5.0);
    library->replacements = { { "vendril:Bank A/Drums/beat.wav", "vendril:Bank B/Drums/groove.wav" },
                              { "vendril:Bank A/Bass/line.wav", "vendril:Bank B/Bass/riff.wav" } };
    // Selected from the highest key down, so that a question sorted by key number would differ
    // from one in selection order.
    keyboard().selectSingleKey (4);
    keyboard().addToSelection (3);
    keyboard().addToSelection (2);
    pumpPendingMessages (60);

    click ("rnd");

    EXPECT_EQ (library->asked.joinIntoString ("|"), "vendril:Bank B/Keys/chord.wav|vendril:Bank A/Bass/line.wav|vendril:Bank A/Drums/beat.wav")
        << "in selection order";
    // The description ends in a line break, which the comparison has to include.
    EXPECT_EQ (undoManager().getUndoDescription(), "Random replacement of 3 samples\n");
    EXPECT_EQ (value ("loop2.fileName").getAsString(), "vendril:Bank B/Drums/groove.wav");
    EXPECT_EQ (value ("loop3.fileName").getAsString(), "vendril:Bank B/Bass/riff.wav");
    EXPECT_DOUBLE_EQ (value ("loop3.pitchSemitones.xyMode").getAsDouble(), 5.0) << "no pitch given";
    // The library answered with the key's own sample, so the file name is the same as before.
    EXPECT_EQ (value ("loop4.fileName").getAsString(), "vendril:Bank B/Keys/chord.wav") << "no candidate";

    // One undo brings back keys 2 and 3 together, which shows that the replacement was a single
    // transaction.
    click ("undo");
    EXPECT_EQ (value ("loop2.fileName").getAsString(), "vendril:Bank A/Drums/beat.wav");
    EXPECT_EQ (value ("loop3.fileName").getAsString(), "vendril:Bank A/Bass/line.wav");
}

struct SelectionBox
{
    const char* box;
    // The loop's own parameter, whose name can differ from the box's: "editLoop.audibleBpm" sets
    // "relativeBpm" on the selected keys.
    const char* loopParameter;
    int item;
};

std::ostream& operator<< (std::ostream& out, const SelectionBox& c)
{
    return out << c.box;
}

class KeyAreaBoxes : public KeyArea, public ::testing::WithParamInterface<SelectionBox>
{
};

TEST_P (KeyAreaBoxes, AChosenItemReachesEverySelectedKey)
{
    const auto& c = GetParam();
    keyboard().selectSingleKey (5);
    keyboard().addToSelection (6);
    keyboard().addToSelection (7);
    pumpPendingMessages (60);

    auto& box = child<juce::ComboBox> (c.box);
    ASSERT_GT (box.getNumItems(), c.item);
    // Synchronous notification runs the box's listeners within the call, as if the user had chosen
    // the item.
    box.setSelectedItemIndex (c.item, juce::sendNotificationSync);
    pumpPendingMessages (60);

    // The box lists the parameter's choices in their order, so item 6 of the box is choice 6 of
    // the parameter.
    const auto& chosen = *engine().getDispatcher().getParameter ("loop7." + juce::String (c.loopParameter))->getChoices()->get (c.item);
    for (const int key : { 5, 6, 7 })
        EXPECT_EQ (value ("loop" + juce::String (key) + "." + c.loopParameter).getAsDouble(), chosen.getAsDouble()) << "key " << key;
    // Key 8 still has its initial value, so the item of a case must differ from that value for
    // this check to mean anything.
    EXPECT_NE (value ("loop8." + juce::String (c.loopParameter)).getAsDouble(), chosen.getAsDouble()) << "a key not selected";
}

INSTANTIATE_TEST_SUITE_P (KeyAssignmentArea, KeyAreaBoxes,
                          ::testing::Values (SelectionBox { "editLoop.audibleBpm", "relativeBpm", 6 }, SelectionBox { "editLoop.outputBus", "outputBus", 3 }),
                          [] (const auto& testCase) { return std::string (testCase.param.loopParameter); });

TEST_F (KeyArea, PlaySwitchesTriggerPlayModeAndShowsWhatTheParameterHolds)
{
    auto& play = button ("play");
    auto& mode = value ("master.triggerPlayMode");
    pumpPendingMessages (60);
    ASSERT_TRUE (play.isEnabled());

    click ("play");
    EXPECT_TRUE (mode.getAsBool());
    EXPECT_TRUE (play.getToggleState());
    click ("play");
    EXPECT_FALSE (mode.getAsBool());
    EXPECT_FALSE (play.getToggleState());

    // An engine that refuses: the value falls back at once.
    struct Refusal final : hrbControllableAPI::ParameterChangeListener
    {
        // Runs during the change the click makes, so the parameter is false again before the click
        // is over, and the button must not keep the state the click gave it.
        void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override { parameter->getValue()->setFromBool (false); }
    } refusal;
    auto& parameter = *engine().getDispatcher().getParameter ("master.triggerPlayMode");
    parameter.addListener (&refusal, true);
    click ("play");
    // Has to come off here: the listener is a local object, and it would also undo the change to
    // true made further down.
    parameter.removeListener (&refusal, true);
    EXPECT_FALSE (play.getToggleState());

    // Being unavailable disables the button for clicks, yet its toggle state still has to follow
    // the parameter.
    value ("master.triggerPlayModeAvailable").setFromBool (false);
    pumpPendingMessages (60);
    EXPECT_FALSE (play.isEnabled());
    mode.setFromBool (true);
    pumpPendingMessages (60);
    EXPECT_TRUE (play.getToggleState()) << "follows the parameter set elsewhere";
}

TEST_F (KeyArea, TheBusBoxShowsExactlyWhileMultipleOutputsAreActive)
{
    auto& bus = child<juce::ComboBox> ("editLoop.outputBus");
    auto& realtime = *VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter()->getValue();

    // Goes through both directions of the switch, on to off and off to on. The box is compared
    // with the engine's answer and with the setting itself, so the two cannot be wrong together
    // unnoticed.
    for (const bool stretching : { true, false, true })
    {
        realtime.setFromBool (stretching);
        pumpPendingMessages (60);
        EXPECT_EQ (bus.isVisible(), engine().multipleOutputsActive()) << stretching;
        EXPECT_EQ (bus.isVisible(), ! stretching);
    }
}
} // namespace
