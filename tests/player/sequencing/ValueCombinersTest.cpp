/*
 * Checks combiners that write the clamped product or sum of several input values to a target each
 * time an input changes. Inputs owns the parameters and a combiner gets references to their
 * values, so Inputs has to outlive the combiner. The tests make the combiner first, then set the
 * inputs and read the target. Three combiners answer at once on the calling thread; the resampling
 * one also depends on a tempo provider and a mode, and a change made on a worker thread reaches it
 * through the message thread.
 */
#include "player/sequencing/FloatValueCombiner.h"

#include "framework/handle/ParameterHandles.h"

#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"

#include <gtest/gtest.h>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;
using hrbControllableHandle::IntParamDefHandle;
using vendril::test::RecordingListener;

/** A target, its slice, XY and fine inputs. */
struct Inputs
{
    // The limits are set before a combiner exists. This matters for FilterValueCombiner, which
    // goes on using the limits it found when it was made.
    Inputs (double minimum, double maximum)
    {
        target.minimum.set (minimum);
        target.maximum.set (maximum);
    }

    hrbControllableAPI::ParameterValue& value (FloatParamDefHandle& handle) { return *handle.getParameter().getValue(); }

    FloatParamDefHandle target { "target" }, slice { "target.slices" }, xy { "target.xyMode" }, fine { "target.fine" };
};

struct CombinerCase
{
    // Picks the combiner: "gain" multiplies, "balance" adds, and any other text makes the filter
    // combiner.
    const char* kind;
    // The fine input has an effect in the gain rows only, since the other two combiners are made
    // without it.
    double minimum, maximum, slice, xy, fine, expected;
};

class Combiners : public ::testing::TestWithParam<CombinerCase>
{
};

TEST_P (Combiners, CombineAndClampToTheTarget)
{
    const auto& c = GetParam();
    Inputs in (c.minimum, c.maximum);
    std::unique_ptr<FloatValueCombiner> combiner;
    const juce::String kind (c.kind);

    if (kind == "gain")
        combiner = std::make_unique<MultiplyingValueCombiner> (in.value (in.slice), in.value (in.xy), in.value (in.target), &in.value (in.fine));
    else if (kind == "balance")
        combiner = std::make_unique<AddingValueCombiner> (in.value (in.slice), in.value (in.xy), in.value (in.target), nullptr);
    else
        combiner = std::make_unique<FilterValueCombiner> (in.value (in.slice), in.value (in.xy), in.value (in.target));

    // The combiner already exists here, so the target gets its value through the combiner's
    // reaction to these changes and not from its construction.
    in.fine.set (c.fine);
    in.xy.set (c.xy);
    in.slice.set (c.slice);
    EXPECT_NEAR (in.target.get(), c.expected, 1e-12);
}

// Worked rows: 1.0 * 0.7079458 * 0.5 = 0.3539729; 2.0 * 1.5 * 1.0 = 3.0 is held at 2.0; -0.75 -
// 0.5 = -1.25 is held at -1.0; 440 * 2.0 = 880; 20 * 0.5 = 10 is raised to 20.
INSTANTIATE_TEST_SUITE_P (Table, Combiners,
                          ::testing::Values (CombinerCase { "gain", 0.0, 2.0, 1.0, 0.7079458, 0.5, 0.3539729 },
                                             CombinerCase { "gain", 0.0, 2.0, 2.0, 1.5, 1.0, 2.0 },
                                             CombinerCase { "balance", -1.0, 1.0, -0.75, -0.5, 0.0, -1.0 },
                                             CombinerCase { "balance", -1.0, 1.0, 0.25, 0.5, 0.0, 0.75 },
                                             CombinerCase { "filter", 20.0, 20000.0, 440.0, 2.0, 0.0, 880.0 },
                                             CombinerCase { "filter", 20.0, 20000.0, 20.0, 0.5, 0.0, 20.0 }));

TEST (FilterCombiner, KeepsTheLimitsItWasMadeWith)
{
    Inputs in (20.0, 20000.0);
    FilterValueCombiner combiner (in.value (in.slice), in.value (in.xy), in.value (in.target));
    // The range is narrowed to 100 to 1000 after the combiner was made with 20 to 20000. The
    // results 5000 and 50 lie outside the new range but inside the old one, so they show which
    // limits are in use.
    in.target.maximum.set (1000.0);
    in.target.minimum.set (100.0);
    in.xy.set (1.0);
    in.slice.set (5000.0);
    EXPECT_EQ (in.target.get(), 5000.0);
    in.slice.set (50.0);
    EXPECT_EQ (in.target.get(), 50.0);
}

TEST (Combiner, AnEqualResultNotifiesNobodyAndListeningEndsWithTheCombiner)
{
    Inputs in (0.0, 2.0);
    RecordingListener listener;
    in.target.getParameter().addListener (&listener, true);

    {
        // The inner scope destroys the combiner before the last change of the slice, while the
        // inputs and the listener live on.
        MultiplyingValueCombiner combiner (in.value (in.slice), in.value (in.xy), in.value (in.target), nullptr);
        in.xy.set (1.0);
        in.slice.set (4.0);
        EXPECT_EQ (in.target.get(), 2.0);
        // Counted only once the target is at its maximum, so that the calls made on the way there
        // don't matter.
        const int calls = listener.count();

        // 8.0 * 1.0 is held at 2.0 again, which the target already has, so its listeners must hear
        // nothing.
        in.slice.set (8.0);
        EXPECT_EQ (in.target.get(), 2.0) << "held at the maximum";
        // Announces the slice without changing it. Combining again on this account gives the same
        // 2.0.
        in.slice.getParameter().notifyListeners (false);
        EXPECT_EQ (listener.count(), calls) << "the same result again";
    }

    // A combiner that still listened would bring the target to 0.5 * 1.0 = 0.5.
    in.slice.set (0.5);
    EXPECT_EQ (in.target.get(), 2.0) << "no longer combined";
    in.target.getParameter().removeListener (&listener, true);
}

/** Stretch factor source / master / relative, as the sample source computes it. */
struct TempoSource final : public StretchFactorProvider
{
    double computeStretchFactor() override
    {
        const double s = sourceBpm.get(), m = masterBpm.get(), r = relativeBpm.get();
        // A tempo that is zero, negative or NaN fails its comparison and gives the neutral factor
        // 1.0, which also keeps zero out of the divisors. With 120, 150 and 1 the result is 0.8.
        return s > 0 && m > 0 && r > 0 ? s / m / r : 1.0;
    }

    FloatParamDefHandle sourceBpm { "sourceBpm" }, masterBpm { "masterBpm" }, relativeBpm { "relativeBpm" };
};

class ResamplingCombiner : public vendril::test::AsyncUpdatesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the combiner is made and torn down after the combiner
        // is gone, so the combiner lives entirely within it.
        AsyncUpdatesFixture::SetUp();
        tempo.sourceBpm.set (120.0);
        tempo.masterBpm.set (150.0);
        tempo.relativeBpm.set (1.0);
        in.fine.set (1.0);
        in.xy.set (1.0);
        combiner = std::make_unique<ResamplingValueCombiner> (
            in.value (in.slice), in.value (in.xy), in.value (in.target), in.value (in.fine), mode.getParameter(),
            juce::Array<hrbControllableAPI::Parameter*> { &tempo.sourceBpm.getParameter(), &tempo.masterBpm.getParameter(), &tempo.relativeBpm.getParameter() },
            tempo);
    }

    void TearDown() override
    {
        combiner.reset();
        AsyncUpdatesFixture::TearDown();
    }

    Inputs in { 0.0, 8.0 };
    TempoSource tempo;
    IntParamDefHandle mode { "resamplingMode" };
    // Declared last, since it holds references to the members above: they are made before it and
    // would be destroyed after it even without the reset in TearDown.
    std::unique_ptr<ResamplingValueCombiner> combiner;
};

TEST_F (ResamplingCombiner, PitchSpeedFollowsTheTempoOnTheMessageThreadLoopedIgnoresIt)
{
    mode.set (3);
    // With slice, xy and fine all at 1.0 the target shows the tempo part alone: mode 3 divides by
    // the stretch factor, 1 / 0.8 = 1.25.
    in.slice.set (1.0);
    EXPECT_DOUBLE_EQ (in.target.get(), 1.25) << "120 bpm at 150: stretch factor 0.8";

    // The new factor is 120 / 180, or two thirds, so the target is to become 1.5. This thread
    // handles no messages until it pumps them, which is why the old value can be checked in
    // between.
    vendril::test::runOnWorker ([&] { tempo.masterBpm.set (180.0); });
    EXPECT_DOUBLE_EQ (in.target.get(), 1.25) << "not before the message thread hears of it";
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return in.target.get() == 1.5; }));

    mode.set (2);
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return in.target.get() == 1.0; })) << "the mode change recomputes";
    // In mode 3 this tempo would give 100 / 120, about 0.83. Messages are pumped before the check
    // because an unwanted change could arrive late.
    tempo.masterBpm.set (100.0);
    vendril::test::pumpPendingMessages (100);
    EXPECT_EQ (in.target.get(), 1.0);
}
} // namespace
