/*
 * Drives a slider that edits one ranged parameter and checks, after a move, the thumb's
 * proportion, the parameter's value and the messages sent. The fixture binds the slider to a
 * resampling factor and keeps two counts: the parameter's synchronous notifications and the
 * slider's change messages, which wait until a test dispatches them. Moves come from a proportion,
 * from mouse events built by hand or from a change of the parameter itself, on the continuous
 * track as well as on the grid of choices. The table at the end checks how a pointer's x becomes a
 * proportion, without a slider object.
 */
#include "gui/spoolview/editors/time/ContinuousIncrementalSlider.h"
#include "gui/spoolview/editors/time/ResampleFactorParameter.h"

#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/TestAutomatedProcessor.h"
#include "tests/support/MessagePump.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::caseName;
using vendril::test::operator<<;

/** Counts the change messages of a slider, delivered at once by dispatching them (messages sent
    before one dispatch arrive as one). */
struct ChangeCounter final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

/** Counts how often the parameter tells its synchronous listeners of a change. */
struct NotificationCounter final : ParameterChangeListener
{
    void parameterChanged (ParameterPtr) override { ++notifications; }
    int notifications = 0;
};

// Keeps the slider's modified value from each call, so a test sees both how often it was told and
// with what.
struct GestureEnds final : ContinuousIncrementalSlider::SliderListener
{
    void sliderValueChanged (ContinuousIncrementalSlider& slider) override { values.add (slider.getModifiedValue()); }
    juce::Array<float> values;
};

/** A resampling factor: range 0.125 … 8, default and value 1, the nine choices of the factor box;
    on a slider 200 × 20, whose track runs from x = 8 to 192. */
class SliderFixture : public ::testing::Test
{
protected:
    // Both counters are attached after the parameter is set, so notifications sent synchronously
    // while binding are not counted.
    SliderFixture()
    {
        slider.setBounds (0, 0, 200, 20);
        slider.setParameter (factor.get());
        slider.addChangeListener (&counter);
        factor->addListener (&notified, true);
    }

    // The counter is declared after the factor and dies before it, so it is unregistered here
    // while both still exist, with the same flag as when it was added.
    ~SliderFixture() override { factor->removeListener (&notified, true); }

    double value() const { return factor->getValue()->getAsDouble(); }

    // Returns the running total since the start of the test, not the number since the last call;
    // the expected numbers therefore grow from step to step.
    int changes()
    {
        slider.dispatchPendingMessages();
        return counter.changes;
    }

    // A left-button event at mid-height whose x is in the slider's own coordinates, because the
    // slider is both the event's component and its originator. The tests hand it straight to the
    // mouse handlers.
    juce::MouseEvent mouseAt (float x, int clicks = 1)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> at (x, 10.0f);
        return { source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), clicks, false };
    }

    // Declared before the slider, so this pointer is still there while the slider is destroyed.
    ParameterDefPtr factor = ResampleFactorParameter::create();
    ContinuousIncrementalSlider slider;
    ChangeCounter counter;
    NotificationCounter notified;
};

TEST_F (SliderFixture, ContinuousTrackWritesThroughTheLinearHalves)
{
    slider.setProportion (0.75f, true);
    EXPECT_NEAR (value(), 4.5, 1e-5); // half-way from the default 1 to the maximum 8
    EXPECT_EQ (notified.notifications, 1);
    EXPECT_EQ (changes(), 1);

    slider.setProportion (0.25f, true);
    EXPECT_NEAR (value(), 0.5625, 1e-5); // half-way from the minimum 0.125 to the default 1
    EXPECT_EQ (notified.notifications, 2);
    EXPECT_EQ (changes(), 2);
}

TEST_F (SliderFixture, MovingWithoutNotifyOrByLessThanTheThresholdWritesNothing)
{
    slider.setProportion (0.3f, false);
    EXPECT_FLOAT_EQ (slider.getProportion(), 0.3f);
    // This move asks to notify but is only 0.000005 long. The float comparison below allows about
    // 0.0000001 here, so a thumb that had followed would fail it.
    slider.setProportion (0.300005f, true);
    EXPECT_FLOAT_EQ (slider.getProportion(), 0.3f);
    EXPECT_EQ (value(), 1.0);
    EXPECT_EQ (notified.notifications, 0);
    EXPECT_EQ (changes(), 0);
}

// 3.2 is 0.8 away from 4 and 1.2 away from 2, so it goes to 4, the choice at index 7 of 8 steps:
// 7/8 = 0.875.
TEST_F (SliderFixture, SwitchingToTheGridSnapsTheValueToTheNearestChoice)
{
    factor->getValue()->setFromDouble (3.2);
    slider.setRastered (true);
    EXPECT_FLOAT_EQ (slider.getProportion(), 0.875f);
    EXPECT_EQ (value(), 4.0);
    EXPECT_EQ (changes(), 1);

    // Back on the continuous track the value stays 4; only the thumb moves.
    slider.setRastered (false);
    // The linear track puts 4 at 0.5 + (4 - 1) / (8 - 1) / 2, about 0.714. The thumb comes from
    // 0.875, and that move alone is enough for a second change message.
    EXPECT_NEAR (slider.getProportion(), 0.5f + 3.0f / 14.0f, 1e-6f);
    EXPECT_NEAR (value(), 4.0, 1e-5);
    EXPECT_EQ (changes(), 2);
}

TEST_F (SliderFixture, SwitchingWithTheThumbInPlaceSendsNothing)
{
    slider.setRastered (true); // the default 1 is the middle choice, where the thumb already is
    EXPECT_TRUE (slider.isRastered());
    EXPECT_EQ (notified.notifications, 0);
    EXPECT_EQ (changes(), 0);
}

TEST_F (SliderFixture, DoubleClickOnTheGridSelectsTheMiddleChoice)
{
    slider.setRastered (true);
    slider.mouseDown (mouseAt (190.0f));
    EXPECT_EQ (value(), 8.0); // 182/184 of the track rounds to the last step
    EXPECT_EQ (changes(), 1);
    // The pointer is still at the right end, so the return to 1 comes from the double-click and
    // not from the position.
    slider.mouseDoubleClick (mouseAt (190.0f, 2));
    EXPECT_EQ (value(), 1.0);
    EXPECT_EQ (changes(), 2);
}

TEST_F (SliderFixture, PressAndDragFollowThePointerAndTheReleaseTellsTheListeners)
{
    GestureEnds once, twice;
    auto gone = std::make_unique<GestureEnds>();
    slider.addListener (&once);
    slider.addListener (&twice);
    // Added twice on purpose: the single value expected at the end shows that a duplicate
    // registration brings no second call.
    slider.addListener (&twice);
    slider.addListener (gone.get());
    // Destroyed without being removed. The slider has to pass over it on release, or mouseUp would
    // call a dead object.
    gone.reset();

    slider.mouseDown (mouseAt (54.0f)); // a quarter of the track
    EXPECT_NEAR (value(), 0.5625, 1e-5);
    EXPECT_EQ (changes(), 1);
    slider.mouseDrag (mouseAt (0.0f)); // clamped to the left end
    EXPECT_NEAR (value(), 0.125, 1e-6);
    EXPECT_TRUE (once.values.isEmpty());

    // The drag has already written the value, but slider listeners hear of it only now. The drag's
    // change message has not been dispatched yet, so it merges with whatever the release sends,
    // and the total goes from 1 to 2.
    slider.mouseUp (mouseAt (0.0f));
    EXPECT_EQ (once.values, juce::Array<float> { 0.125f });
    EXPECT_EQ (twice.values, juce::Array<float> { 0.125f });
    EXPECT_EQ (changes(), 2);
}

TEST_F (SliderFixture, PressAndReleaseBracketAHostGesture)
{
    vendril::test::TestAutomatedProcessor processor;
    processor.addAutomatedParameter (*factor);
    vendril::test::HostRecorder host (processor);

    slider.mouseDown (mouseAt (54.0f));
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 0" }));
    // The drag changes the value inside the open gesture and must not begin or end one itself. At
    // x = 100 the proportion is 92/184 = 0.5, which is the default 1.
    slider.mouseDrag (mouseAt (100.0f));
    slider.mouseUp (mouseAt (100.0f));
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 0", "end 0" }));
    EXPECT_EQ (value(), 1.0);
    // The factor belongs to the fixture and outlives the processor, a local of this test, so the
    // handle is dropped while the processor still exists.
    factor->dropAutomationHandle();
}

TEST_F (SliderFixture, AChangeOfTheParameterMovesTheThumbWithoutWriting)
{
    factor->getValue()->setFromDouble (4.5);
    factor->notifyListeners (false);
    // The thumb follows through the message queue, hence the wait. The value must then still be
    // exactly 4.5, as a write back from the thumb's float proportion could alter it.
    ASSERT_TRUE (vendril::test::pumpMessagesUntil ([&] { return std::abs (slider.getProportion() - 0.75f) < 1e-5f; }, 2000));
    EXPECT_EQ (value(), 4.5);
    EXPECT_EQ (changes(), 0);
}

TEST_F (SliderFixture, ANewParameterReplacesRangeChoicesAndListening)
{
    auto tempo = ParameterTypes::floatType().createParameter ("tempo");
    tempo->getMinimum()->setFromDouble (0.5);
    tempo->getMaximum()->setFromDouble (2.0);
    tempo->getDefaultValue()->setFromDouble (1.0);
    // The choice 4 lies above the maximum 2; it still counts as a grid position.
    for (const double choice : { 0.5, 1.0, 2.0, 4.0 })
        tempo->getChoices()->addDouble (choice);
    slider.setParameter (tempo.get());

    slider.setProportion (0.75f, true);
    EXPECT_NEAR (tempo->getValue()->getAsDouble(), 1.5, 1e-6);
    EXPECT_EQ (value(), 1.0) << "the old parameter is left alone";
    tempo->getValue()->setFromDouble (2.0);
    // The nine choices of the old parameter would put 2 at 6/8 = 0.75, so 0.5 shows that the new
    // list is in use.
    slider.setRastered (true); // four choices: 2 is the middle one, index 2 of 4 steps
    EXPECT_FLOAT_EQ (slider.getProportion(), 0.5f);

    factor->getValue()->setFromDouble (8.0);
    factor->notifyListeners (false);
    // The expected result is that nothing happens, so there is no condition to wait for; pumping
    // for a while gives a late notification the chance to arrive.
    vendril::test::pumpPendingMessages (100);
    EXPECT_FLOAT_EQ (slider.getProportion(), 0.5f) << "the old parameter no longer moves the thumb";
}

//==================================================================================================

struct PointerCase
{
    const char* name;
    float x;
    float proportion;
};

class PointerOnTrack : public ::testing::TestWithParam<PointerCase>
{
};

/** A slider 200 × 20: the thumb's half width is 8, so the track runs from 8 to 192. */
TEST_P (PointerOnTrack, MapsToTheProportion)
{
    EXPECT_FLOAT_EQ (ContinuousIncrementalSlider::proportionAt (GetParam().x, 200.0f, 20.0f), GetParam().proportion);
}

// 54 gives (54 - 8) / 184 = 0.25, while 2 and 250 lie off the track and are held at its ends.
// GoogleTest needs the generated case names to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Table, PointerOnTrack,
                          ::testing::Values (PointerCase { "LeftOfTheTrack", 2.0f, 0.0f }, PointerCase { "TrackStart", 8.0f, 0.0f },
                                             PointerCase { "Quarter", 54.0f, 0.25f }, PointerCase { "Middle", 100.0f, 0.5f },
                                             PointerCase { "TrackEnd", 192.0f, 1.0f }, PointerCase { "RightOfTheTrack", 250.0f, 1.0f }),
                          caseName<PointerCase>);
} // namespace
