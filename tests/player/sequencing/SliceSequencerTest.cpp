/*
 * Tests how a slice sequencer divides a loop into slices, keeps their values when the count
 * changes, and turns a position into the value of one slice. The fixture joins a float target, a
 * snap parameter factory and an event queue; writing the snap mode changes the slice count, and
 * with it the value list, the queued events and the published list that lookups are checked
 * against. Tests set the slices first, then look up or apply a position given as a fraction of the
 * loop. A last test repeats the main steps with a bool target.
 */
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/sequencing/SnapParameterFactory.h"

#include "tests/framework/support/RecordingListener.h"

#include <gtest/gtest.h>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;

/** A plain sequencer of "gain" on a queue counted in samples. */
class Sequencer : public ::testing::Test
{
protected:
    Sequencer()
    {
        target.minimum.set (0.0);
        target.maximum.set (100.0);
        // Shows up as the value of all 16 initial slices, which have nothing older to inherit
        // from.
        target.defaultValue.set (1.0);
        sequencer = new SliceSequencer (target.getParameter(), *queue, snaps);
        sequencer->rebuildEvents();
    }

    ~Sequencer() override { sequencer = nullptr; }

    hrbControllableAPI::ParameterValueList& slices() const { return *sequencer->getSlicesParameter().getValueList(); }

    void setMode (int n) { sequencer->getSnapModeParameter().getValue()->setFromInt (n); }

    /** Sets the slice count, then the values of the slices. */
    void setSlices (const std::vector<double>& values)
    {
        // The mode goes first because it resizes the list: the loop below needs one entry per
        // value, and a later mode change would reslice the values just written.
        setMode (static_cast<int> (values.size()));

        for (size_t i = 0; i < values.size(); ++i)
            slices().get (static_cast<int> (i))->setFromDouble (values[i]);
    }

    std::vector<double> values() const
    {
        std::vector<double> result;

        for (auto* entry : slices().getArray())
            result.push_back (entry->getAsDouble());

        return result;
    }

    FloatParamDefHandle target { "gain" };
    SnapParameterFactory snaps;
    hrbControllableAudio::AudioEventQueuePtr queue { new hrbControllableAudio::AudioEventQueue() };
    // Declared last, so that even without the reset in the destructor it would be released before
    // the queue, factory and target it was built from.
    juce::ReferenceCountedObjectPtr<SliceSequencer> sequencer;
};

TEST_F (Sequencer, OwnsItsSlicePartsUnderTheTargetsNameAndFillsAnEmptyListWithDefaults)
{
    const auto& parameters = sequencer->getParameters();
    ASSERT_EQ (parameters.size(), 3);
    EXPECT_EQ (parameters[0]->getName(), "gain.snapMode");
    EXPECT_EQ (parameters[1]->getName(), "gain.slices");
    EXPECT_EQ (parameters[2]->getName(), "gain.snapTimes");
    EXPECT_FALSE (parameters[1]->isExcludedFromState());
    EXPECT_TRUE (parameters[2]->isExcludedFromState());

    EXPECT_EQ (values(), std::vector<double> (16, 1.0)) << "one default per slice of the initial 16";
    EXPECT_EQ (queue->size(), 16);
}

TEST_F (Sequencer, ReslicingGivesEachNewSliceTheValueOfTheOldSliceAtItsStart)
{
    setSlices ({ 1, 2, 3, 4 });
    vendril::test::RecordingListener listener;
    sequencer->getSlicesParameter().addListener (&listener, true);

    // Going from 4 to 8 gives a step of 8 / 4 = 2, and new slice j copies old slice j / 2 rounded
    // down: slice 3 takes index 1, value 2.
    setMode (8);
    EXPECT_EQ (values(), (std::vector<double> { 1, 1, 2, 2, 3, 3, 4, 4 }));
    EXPECT_EQ (listener.count(), 1) << "one notification for the whole list";

    setSlices ({ 1, 2, 3, 4, 5, 6, 7, 8 });
    // Going from 8 to 3 gives a step of 0.375: slice 1 takes 2.67, cut to index 2, value 3, and
    // slice 2 takes 5.33, cut to index 5, value 6.
    setMode (3);
    EXPECT_EQ (values(), (std::vector<double> { 1, 3, 6 }));
    sequencer->getSlicesParameter().removeListener (&listener, true);
}

TEST_F (Sequencer, ReslicingIndicesFollowTheSinglePrecisionFormulaForEveryCount)
{
    for (int d = 1; d <= 64; ++d)
    {
        std::vector<double> old;

        // Each old slice holds its own index, so a value read after reslicing names the slice it
        // came from. The highest, 63, stays within the target's maximum of 100.
        for (int i = 0; i < d; ++i)
            old.push_back (i);

        for (int newCount = 1; newCount <= 64; ++newCount)
        {
            // Restores the d slices on every pass, since the previous pass left the list resliced
            // to another count.
            setSlices (old);
            setMode (newCount);
            const auto resliced = values();
            ASSERT_EQ (static_cast<int> (resliced.size()), newCount);
            const float step = static_cast<float> (newCount) / static_cast<float> (d);

            for (int j = 0; j < newCount; ++j)
            {
                // Both divisions must stay in float: the cut to int can land on a neighbouring
                // index if the quotient is rounded differently in double.
                const int expected = static_cast<int> (static_cast<float> (j) / step);
                ASSERT_LT (resliced[static_cast<size_t> (j)], d) << d << " → " << newCount << ", slice " << j;
                ASSERT_EQ (resliced[static_cast<size_t> (j)], expected) << d << " → " << newCount << ", slice " << j;
            }
        }
    }
}

TEST_F (Sequencer, AModeChangeLeavesExactlyTheNewSliceEventsOnTheQueue)
{
    // An event of someone else stays.
    juce::ReferenceCountedObjectPtr<SliceEvent> foreign { new SliceEvent (0.5, 0, sequencer->getSlicesParameter(), sequencer->getPublishedList()) };
    // This event shares the sequencer's slices parameter and published list, so just its identity
    // tells it apart from the sequencer's own events.
    queue->addEvent (*foreign);
    setMode (3);

    // Three new slice events plus the foreign one; the 16 events of the initial mode are gone.
    ASSERT_EQ (queue->size(), 4);
    ASSERT_EQ (sequencer->getEvents().size(), 3);
    std::vector<double> times;

    for (int i = 0; i < queue->size(); ++i)
        if (queue->getEvent (i) != foreign.get())
            times.push_back (queue->getEvent (i)->getTime());

    EXPECT_EQ (times, (std::vector<double> { 0.0, 1.0 / 3, 2.0 / 3 }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (sequencer->getEvents()[i]->getSliceIndex(), i);

    queue->removeEvent (*foreign);
}

struct LookupCase
{
    double position;
    bool found;
    double value, start;
};

class SliceLookup : public Sequencer, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P (SliceLookup, FindsTheSliceWhoseStartIsTheLastOneBeforeThePosition)
{
    setSlices ({ 10, 20, 30, 40 });
    const auto& c = GetParam();
    const auto found = sequencer->findSliceValue (c.position);
    EXPECT_EQ (found.found, c.found);

    if (c.found)
    {
        EXPECT_EQ (found.value, c.value);
        EXPECT_EQ (found.start, c.start);
    }
}

INSTANTIATE_TEST_SUITE_P (QuarterSlices, SliceLookup,
                          ::testing::Values (LookupCase { 0.3, true, 20, 0.25 }, LookupCase { 0.25, true, 10, 0.0 },
                                             LookupCase { 0.0, true, 40, 0.75 }, LookupCase { 0.99, true, 40, 0.75 },
                                             LookupCase { 0.5000001, true, 30, 0.5 }));

TEST_F (Sequencer, ApplyAtMakesTheFoundValueCurrentUnlessItsStartIsSkipped)
{
    setSlices ({ 10, 20, 30, 40 });
    auto& current = *sequencer->getSlicesParameter().getValue();
    current.setFromDouble (0.0);

    sequencer->applyAt (0.25, true);
    EXPECT_EQ (current.getAsDouble(), 10.0) << "slice 0 starts at 0, not at 0.25: applied; slice 1 is left to its event";

    sequencer->applyAt (0.0, true);
    EXPECT_EQ (current.getAsDouble(), 40.0) << "0 finds slice 3, which starts at 0.75: applied; slice 0's event follows";

    // With skipping off, 0.6 applies slice 2, which starts at 0.5.
    sequencer->applyAt (0.6, false);
    EXPECT_EQ (current.getAsDouble(), 30.0);
}

TEST_F (Sequencer, ValuesThatDoNotFitTheSnapTimesFindNothing)
{
    setSlices ({ 10, 20, 30, 40 });
    // Leaves three values against four snap intervals. Position 0.3 would fall in slice 1, which
    // still has its value, so the mismatch alone must make the lookup fail.
    slices().removeAt (3);
    sequencer->getSlicesParameter().notifyListeners (false);
    auto& current = *sequencer->getSlicesParameter().getValue();
    // Matches no slice value, so an unwanted write by applyAt would show.
    current.setFromDouble (5.0);

    EXPECT_FALSE (sequencer->findSliceValue (0.3).found);
    sequencer->applyAt (0.3, false);
    EXPECT_EQ (current.getAsDouble(), 5.0);
}

TEST_F (Sequencer, EditsArePublishedWhenTheListDiffersAndOtherThreadsReadTheLatest)
{
    setSlices ({ 10, 20, 30, 40 });
    // Holding a counted pointer keeps the old list alive, so the comparison by address below can't
    // be fooled by a new list at a reused address.
    const SliceListPtr before = sequencer->getLatestSliceList();
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->getNumValues(), 4);
    EXPECT_EQ (before->getValue (2), 30.0);

    // Writes the parameter's single current value, not an entry of its value list.
    sequencer->getSlicesParameter().getValue()->setFromDouble (99.0);
    EXPECT_EQ (sequencer->getLatestSliceList(), before) << "the current value is not part of the list";

    slices().get (2)->setFromDouble (33.0);
    const auto after = sequencer->getLatestSliceList();
    EXPECT_EQ (after->getValue (2), 33.0);
    EXPECT_EQ (sequencer->findSliceValue (0.6).value, 33.0);
}

TEST_F (Sequencer, TheCombinerSetsTheTargetFromTheCurrentSliceValue)
{
    FloatParamDefHandle xy { "gain.xyMode" };
    xy.set (0.5);
    sequencer->setCombiner (std::make_unique<MultiplyingValueCombiner> (*sequencer->getSlicesParameter().getValue(), *xy.getParameter().getValue(),
                                                                        *target.getParameter().getValue(), nullptr));
    setSlices ({ 10, 20, 30, 40 });
    sequencer->applyAt (0.6, false);
    // Slice 2 starts at 0.5 and holds 30, and 30 times the 0.5 of the second factor is 15.
    EXPECT_EQ (target.get(), 15.0);
    EXPECT_NE (sequencer->getCombiner(), nullptr);
}

/** The reverse sequencer over bools. */
TEST (ReverseSequencer, ReslicesItsFlags)
{
    hrbControllableHandle::BoolParamDefHandle reverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("reverse") };
    hrbControllableHandle::IntParamDefHandle totalLength { "totalLength" }, nextReadPosition { "nextReadPosition" };
    SnapParameterFactory snaps;
    hrbControllableAudio::AudioEventQueuePtr queue { new hrbControllableAudio::AudioEventQueue() };
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> sequencer {
        new ReverseSliceSequencer (reverse.getParameter(), *queue, snaps, totalLength.getParameter(), nextReadPosition.getParameter())
    };
    sequencer->rebuildEvents();
    auto& mode = *sequencer->getSnapModeParameter().getValue();
    auto& flags = *sequencer->getSlicesParameter().getValueList();
    mode.setFromInt (2);
    flags.get (1)->setFromBool (true);
    // With a step of 2, new slices 0 and 1 copy flag 0 and slices 2 and 3 copy flag 1, the one set
    // above.
    mode.setFromInt (4);

    std::vector<bool> resliced;

    for (auto* entry : flags.getArray())
        resliced.push_back (entry->getAsBool());

    EXPECT_EQ (resliced, (std::vector<bool> { false, false, true, true }));
    // The published list holds numbers, so a true flag reads as 1.0.
    EXPECT_EQ (sequencer->getLatestSliceList()->getValue (3), 1.0);
    EXPECT_EQ (queue->size(), 4);
    EXPECT_EQ (queue->getEvent (0)->getPriority(), 1);

    // Position 0.6 finds slice 2, whose flag is true; no combiner was set here.
    sequencer->applyAt (0.6, false);
    EXPECT_TRUE (reverse.get()) << "a bool target is written directly";
}
} // namespace
