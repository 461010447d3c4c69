#include "gui/keys/KeyAssignmentArea.h"
#include "gui/keys/KeyCommands.h"
#include "gui/spoolview/tabs/SpoolviewTab.h"
#include "tests/gui/support/SpoolviewOnScreen.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace vendril::test;

/** The key assignment area's snap selector and its caption. */
struct SnapSelectorOnScreen
{
    explicit SnapSelectorOnScreen (KeyAssignmentArea& area)
    {
        for (auto* child : area.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getName() == "snapCombo")
                combo = box;
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().endsWith ("Snap"))
                caption = label;
        }
    }

    juce::ComboBox* combo = nullptr;
    juce::Label* caption = nullptr;
};

// At the first start the selector shows the edit loop's own snap mode, which nothing wrote; after
// a state restore it shows the restored one.
TEST_F (SpoolviewInProduct, TheSnapSelectorShowsTheEditLoopsSnapModeAtStartAndAfterARestore)
{
    auto& engine = product.getProcessor().getEngine();
    const SnapSelectorOnScreen selector (product.getMainComponent().getKeyAssignmentArea());
    ASSERT_NE (selector.combo, nullptr);
    pumpPendingMessages (100);

    juce::StringArray modes;
    for (int slot = 0; slot < engine.getNumLoops(); ++slot)
        modes.addIfNotAlreadyThere (path ("loop" + juce::String (slot) + ".loopSnapMode").getValue()->getAsString());
    EXPECT_EQ (modes, juce::StringArray ("1/16")) << "connecting the screens wrote a snap mode";
    EXPECT_EQ (selector.combo->getText(), juce::String ("1/16"));

    path ("loop0.loopSnapMode").getValue()->setFromInt (32);
    juce::MemoryBlock state;
    product.getProcessor().getStateInformation (state);
    path ("loop0.loopSnapMode").getValue()->setFromInt (2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selector.combo->getText() == "1/2"; }, 2000)) << selector.combo->getText();

    product.getProcessor().setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return selector.combo->getText() == "1/32"; }, 2000)) << selector.combo->getText();
    EXPECT_EQ (view().getActiveSnapModeParameter().getValue()->getAsString(), "1/32");
    EXPECT_EQ (path ("loop0.loopSnapMode").getValue()->getAsInt(), 32);
}

// A state saved by an earlier version holds "loopSnapMode" 0 for every loop (its screen wrote the
// value on connect), which the selector would show as "1/0". The restore refuses a value outside
// the snap choices, so each loop keeps a snap mode of its choices and the selector shows it.
TEST_F (SpoolviewInProduct, AStateWithSnapModeZeroRestoresAValidSnapMode)
{
    auto& engine = product.getProcessor().getEngine();
    const SnapSelectorOnScreen selector (product.getMainComponent().getKeyAssignmentArea());
    ASSERT_NE (selector.combo, nullptr);
    pumpPendingMessages (100);

    juce::MemoryBlock state;
    product.getProcessor().getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    int zeroed = 0;
    for (auto* controllable : xml->getChildIterator())
        for (auto* parameter : controllable->getChildIterator())
            if (parameter->getStringAttribute ("name").endsWith (".loopSnapMode"))
            {
                parameter->setAttribute ("value", "0");
                ++zeroed;
            }
    ASSERT_EQ (zeroed, engine.getNumLoops());
    juce::MemoryBlock earlierState;
    juce::AudioProcessor::copyXmlToBinary (*xml, earlierState);

    product.getProcessor().setStateInformation (earlierState.getData(), (int) earlierState.getSize());
    pumpPendingMessages (300);

    for (int slot = 0; slot < engine.getNumLoops(); ++slot)
        EXPECT_EQ (path ("loop" + juce::String (slot) + ".loopSnapMode").getValue()->getAsInt(), 16) << "loop " << slot;
    EXPECT_EQ (selector.combo->getText(), juce::String ("1/16"));
    EXPECT_EQ (view().getActiveSnapModeParameter().getValue()->getAsString(), "1/16");
}

/** How a parameter of the edit loop changes without the loop view: the host's thread writes it,
    a key command pastes another key's settings that differ in it alone, or an undo takes such a
    paste back. */
enum class Way
{
    hostThread,
    keyCommand,
    undo
};

struct ChangeCase
{
    const char* name;
    Way way;
};

using vendril::test::caseName;
using vendril::test::operator<<;

class ChangedElsewhere : public SpoolviewOnScreen, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    ChangedElsewhere() : selector (product.getMainComponent().getKeyAssignmentArea()) {}

    TwinKeyboardComponent& keyboard() const { return product.getMainComponent().getKeyAssignmentArea().getKeyboard(); }
    hrbControllableAPI::ParameterValue& onKey (int slot, const juce::String& name) const
    {
        return *path ("loop" + juce::String (slot) + "." + name).getValue();
    }

    void selectTheKeys() const
    {
        keyboard().selectSingleKey (otherSelected[0]);
        keyboard().addToSelection (otherSelected[1]);
        keyboard().addToSelection (editLoop);
    }

    /** Readies the change of the edit loop's parameter to the value (an undo takes it back). */
    void prepare (const juce::String& name, double value)
    {
        changed = name;
        newValue = value;
        if (GetParam().way != Way::hostThread)
        {
            // Key 7, the first selected, takes the edit loop's settings but for this one value.
            keyboard().selectSingleKey (editLoop);
            keyboard().invokeDirectly (KeyCommands::copySettings, false);
            keyboard().selectSingleKey (otherSelected[0]);
            keyboard().invokeDirectly (KeyCommands::pasteSettings, false);
            onKey (otherSelected[0], name).setFromDouble (value);
            keyboard().invokeDirectly (KeyCommands::copySettings, false);
            selectTheKeys();
            if (GetParam().way == Way::undo)
                keyboard().invokeDirectly (KeyCommands::pasteSettings, false);
        }
        pumpPendingMessages (300);
    }

    void change() const
    {
        switch (GetParam().way)
        {
            case Way::hostThread:
            {
                std::thread host ([this] { onKey (editLoop, changed).setFromDouble (newValue); });
                host.join();
                break;
            }
            case Way::keyCommand:
                keyboard().invokeDirectly (KeyCommands::pasteSettings, false);
                break;
            case Way::undo:
                processor().getPlayerInstance().getUndoManager().undo();
                break;
        }
    }

    /** The screen's area around the LOOP tab's segment at the top of the ring. */
    juce::Rectangle<int> loopTabArea() const
    {
        const auto& tab = *view().getTabs()[9];
        const auto bounds = screen().getLocalArea (&tab, tab.getLocalBounds()).toFloat();
        const float radius = bounds.getWidth() / 2.0f;
        const float half = juce::MathConstants<float>::pi / 16.0f;
        juce::Array<juce::Point<float>> corners;
        for (const float angle : { tab.getAngle() - half, tab.getAngle(), tab.getAngle() + half })
            for (const float r : { 0.85f * radius, radius })
                corners.add (bounds.getCentre().getPointOnCircumference (r, angle));
        const auto area = juce::Rectangle<float>::findAreaContainingPoints (corners.getRawDataPointer(), corners.size());
        return area.expanded (3.0f).getSmallestIntegerContainer();
    }

    /** The area as the window shows it now: the screens keep what they drew as images. */
    juce::Image shown (juce::Rectangle<int> area) const { return screen().createComponentSnapshot (area); }

    /** The area drawn afresh from the current state. */
    juce::Image drawnAfresh (juce::Rectangle<int> area) const
    {
        view().repaint();
        return screen().createComponentSnapshot (area);
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += isNearColour (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
        return differing;
    }

    const SnapSelectorOnScreen selector;
    juce::String changed;
    double newValue = 0.0;
};

// The LOOP tab follows the edit loop's looping changed elsewhere with its next repaint: what the
// window shows is what the new state draws.
TEST_P (ChangedElsewhere, TheLoopTabShowsTheNewLooping)
{
    prepare ("loopingEnabled", 0.0);
    const bool looping = GetParam().way == Way::undo;
    const auto area = loopTabArea();
    const auto before = shown (area);

    change();
    ASSERT_EQ (path ("editLoop.loopingEnabled").getValue()->getAsBool(), looping);
    pumpPendingMessages (150);

    const auto onScreen = shown (area);
    keepScreenshot (onScreen, juce::String ("loop-tab-after-") + GetParam().name);
    EXPECT_EQ (view().getTabs()[9]->getLabel(), looping ? "LOOP" : "SINGLE");
    EXPECT_EQ (differingPixels (onScreen, drawnAfresh (area)), 0) << "the window still shows the tab as it was";
    EXPECT_GT (differingPixels (onScreen, before), 0) << "the label drawn is the same for both states";
}

// The key area's snap selector and its caption follow the edit loop's snap mode changed elsewhere.
TEST_P (ChangedElsewhere, TheSnapSelectorShowsTheNewSnapMode)
{
    ASSERT_NE (selector.combo, nullptr);
    ASSERT_NE (selector.caption, nullptr);
    prepare ("loopSnapMode", 32.0);
    const auto before = path ("editLoop.loopSnapMode").getValue()->getAsString();
    EXPECT_EQ (selector.combo->getText(), before);
    const juce::String expected (GetParam().way == Way::undo ? "1/4" : "1/32");

    change();
    ASSERT_EQ (path ("editLoop.loopSnapMode").getValue()->getAsString(), expected);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return selector.combo->getText() == expected; }, 1000)) << selector.combo->getText();
    EXPECT_EQ (view().getActiveSnapModeParameter().getValue()->getAsString(), expected);
    EXPECT_EQ (selector.caption->getText(), view().getSnapModeLabel());
}

INSTANTIATE_TEST_SUITE_P (Changes, ChangedElsewhere,
                          ::testing::Values (ChangeCase { "HostThread", Way::hostThread }, ChangeCase { "KeyCommand", Way::keyCommand },
                                             ChangeCase { "Undo", Way::undo }),
                          caseName<ChangeCase>);
} // namespace
