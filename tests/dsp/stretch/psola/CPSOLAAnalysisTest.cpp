#include "dsp/stretch/psola/CPSOLAAnalysis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The Pro engine's analysis at 44.1 kHz: F = W = 512, R = 256, Pmin = 128.
class PsolaAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (marks.reserve (4096), DspStatus::ok);
        make (44100.0f, -1, 1, 0);
    }

    void make (float rate, int frameParameter, int channels, int capacity, bool trackerOn = false)
    {
        analysis.reset();
        marks.clear();
        CPSOLAAnalysisIf* created = nullptr;
        ASSERT_EQ (createPsolaAnalysis (&created, &marks, rate, frameParameter, channels, trackerOn, 1, capacity), DspStatus::ok);
        analysis.reset (created);
    }

    // Feeds a mono signal in blocks of 500 frames.
    void feed (const std::vector<float>& signal)
    {
        for (size_t at = 0; at < signal.size(); at += 500)
        {
            float* in = const_cast<float*> (signal.data()) + at;
            ASSERT_EQ (analysis->analyse (&in, static_cast<int> (std::min<size_t> (500, signal.size() - at))), DspStatus::ok);
        }
    }

    std::vector<int> spacings() const
    {
        std::vector<int> result;
        for (int i = 0; i + 1 < marks.getCount(); ++i)
            result.push_back (marks.getPeriod (i));
        return result;
    }

    CPitchMarks marks;
    std::unique_ptr<CPSOLAAnalysisIf> analysis;
};

TEST_F (PsolaAnalysisTest, SilencePlacesAQuietMarkEveryHalfWindow)
{
    feed (std::vector<float> (20000, 0.0f));
    ASSERT_GT (marks.getCount(), 70);
    EXPECT_EQ (marks.getPosition (0), 0);
    for (int i = 1; i < marks.getCount(); ++i)
    {
        EXPECT_EQ (marks.getPeriod (i - 1), 256) << i;
        EXPECT_EQ (marks.getVoicing (i), 0.0f);
        EXPECT_EQ (marks.getStrength (i), 0.0f);
        EXPECT_EQ (marks.getEnergy (i), 0.0f);
    }
}

// Pulse trains: the correlation peaks where whole periods line up, so each mark lies a whole
// number of periods after the previous one.
class PsolaAnalysisPulseTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (PsolaAnalysisPulseTest, MarksLieWholePeriodsApart)
{
    const double period = GetParam();
    const int first = 40;
    feed (psolatest::pulseTrain (period, 30000, first));
    ASSERT_GT (marks.getCount(), 50);

    int checked = 0;
    for (int i = 1; i < marks.getCount(); ++i)
    {
        if (marks.getPosition (i - 1) < first + 3 * period)
            continue; // the first marks come before the train has settled in the window
        const double spacing = marks.getPeriod (i - 1) / period;
        EXPECT_NEAR (spacing, std::round (spacing), 1.0 / period) << "spacing " << marks.getPeriod (i - 1);
        EXPECT_GE (std::round (spacing), 1.0);
        ++checked;
    }
    EXPECT_GT (checked, 40);
}

INSTANTIATE_TEST_SUITE_P (Periods, PsolaAnalysisPulseTest,
                          ::testing::Values (100.0, 173.0, 400.0, 441.0, 44100.0 / 173.0, 110.25));

// Smooth tones without the tracker, at the frame parameters that follow a voice (0 and 1024): the
// correlation of a sine falls off gently around its peak, so any weighting of the lags shifts the
// peak. Over a second the marks must keep the tone's period on average within half a sample
// (marks lie whole samples apart; a shift of 2 samples per mark is 1 % at a period of 200
// samples, 17 cents), each spacing a whole number of periods.
struct SmoothToneCase
{
    int frameParameter;
    double period;
};

class PsolaAnalysisToneTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<SmoothToneCase>
{
};

TEST_P (PsolaAnalysisToneTest, MarksKeepThePeriodOnAverage)
{
    const SmoothToneCase c = GetParam();
    make (44100.0f, c.frameParameter, 1, 0);
    feed (v3test::sine (44100, 44100.0 / c.period, 44100.0));
    ASSERT_GT (marks.getCount(), 40);

    // From the fourth mark on: the first ones come before the window is full of the tone.
    const int first = 3;
    const int last = marks.getCount() - 1;
    double periods = 0.0;
    for (int i = first; i < last; ++i)
    {
        const double spacing = marks.getPeriod (i) / c.period;
        EXPECT_NEAR (spacing, std::round (spacing), 1.5 / c.period) << "mark " << i << " spacing " << marks.getPeriod (i);
        periods += std::max (1.0, std::round (spacing));
    }
    const double meanPeriod = (marks.getPosition (last) - marks.getPosition (first)) / periods;
    EXPECT_NEAR (meanPeriod, c.period, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Periods, PsolaAnalysisToneTest,
                          ::testing::Values (SmoothToneCase { 0, 200.0 }, SmoothToneCase { 0, 147.3 }, SmoothToneCase { 0, 331.7 },
                                             SmoothToneCase { 1024, 200.0 }, SmoothToneCase { 1024, 97.1 }));

// With the tracker (the SOLO engine's analysis, F = 1024, Pmin = 32 at 44.1 kHz): the window is
// two periods, the correlator the smallest whose half holds it, and marks lie one period apart.
// Beyond 4 Pmin the marks walk 2 samples per period onto the pulses (the first mark, at 0, lies
// off them; the last step is at most 4), then stay within a sample of them.
struct TrackedPulseCase
{
    double period;
    int window;
    int correlatorSize;
};

class PsolaTrackedPulseTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<TrackedPulseCase>
{
};

TEST_P (PsolaTrackedPulseTest, MarksLieOnePeriodApart)
{
    const TrackedPulseCase c = GetParam();
    make (44100.0f, 1024, 1, 0, true);
    const int first = 40;
    feed (psolatest::pulseTrain (c.period, 30000, first));
    ASSERT_GT (marks.getCount(), 50);
    int checked = 0;
    for (int i = 1; i < marks.getCount(); ++i)
    {
        if (marks.getPosition (i - 1) < first + 3 * c.period)
            continue;
        const bool walking = c.period > 4 * 32 && i + 20 < marks.getCount();
        EXPECT_NEAR (marks.getPeriod (i - 1), c.period, walking ? 4.0 : 2.0) << "mark " << i;
        if (c.period > 4 * 32 && ! walking)
        {
            const int phase = (marks.getPosition (i) - first) % static_cast<int> (c.period);
            EXPECT_LE (std::min (phase, static_cast<int> (c.period) - phase), 1) << "mark " << i;
        }
        EXPECT_GT (marks.getVoicing (i), 0.0f);
        ++checked;
    }
    EXPECT_GT (checked, 40);
    const auto& tracked = static_cast<const CPSOLAAnalysis&> (*analysis);
    EXPECT_NEAR (tracked.getWindow(), c.window, 4);
    EXPECT_EQ (tracked.getCorrelatorSize(), c.correlatorSize);
}

INSTANTIATE_TEST_SUITE_P (Periods, PsolaTrackedPulseTest,
                          ::testing::Values (TrackedPulseCase { 100.0, 200, 512 }, TrackedPulseCase { 173.0, 346, 1024 },
                                             TrackedPulseCase { 400.0, 800, 2048 }));

// Tracked marks on a steady tone of a whole-sample period: once they have walked onto the
// waveform's peaks (2 samples per mark, up to a quarter period), the correlation finds the period
// exactly and no sample beats the mark's own, so they stay there, one period apart. Marks placed
// at the tracker's period cut to whole samples lay a sample short on every mark and slid off the
// peaks until the walk pulled them back: low tones came out a few cents sharp.
class PsolaTrackedToneTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (PsolaTrackedToneTest, SettledMarksLieOnePeriodApart)
{
    const int period = GetParam();
    make (44100.0f, 1024, 1, 0, true);
    feed (v3test::sine (3 * 44100, 44100.0 / period, 44100.0));

    // The marks from the second second on: the walk is over by then at every period here.
    int checked = 0;
    for (int i = 1; i + 1 < marks.getCount(); ++i)
        if (marks.getPosition (i) >= 44100)
        {
            EXPECT_EQ (marks.getPeriod (i), period) << "mark " << i << " at " << marks.getPosition (i);
            ++checked;
        }
    EXPECT_GT (checked, 44100 / period);
}

INSTANTIATE_TEST_SUITE_P (Periods, PsolaTrackedToneTest, ::testing::Values (441, 400, 252, 147));

// The engines feed the analysis whatever their frame need asks, calls without new frames
// included. The tracked marks must not depend on it: a call that runs short of tracked input
// waits for the next one instead of placing a mark with an old estimate.
struct TrackedCutCase
{
    int frameParameter;
    std::vector<int> cuts;
};

class PsolaTrackedCutTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<TrackedCutCase>
{
};

TEST_P (PsolaTrackedCutTest, MarksDoNotDependOnHowTheInputIsCut)
{
    // A tone over noise that jumps between three pitches, so that the tracker's estimate keeps
    // changing.
    std::vector<float> signal = v3test::whiteNoise (60000, 21, 0.2f);
    const double pitches[] = { 150.0, 290.0, 205.0 };
    double phase = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        phase += 2.0 * M_PI * pitches[(i / 3000) % 3] / 44100.0;
        signal[i] += 0.5f * static_cast<float> (std::sin (phase));
    }
    auto marksFor = [&] (const std::vector<int>& cuts) {
        make (44100.0f, GetParam().frameParameter, 1, 65536, true);
        size_t at = 0;
        for (size_t call = 0; at < signal.size(); ++call)
        {
            const int frames = static_cast<int> (std::min<size_t> (static_cast<size_t> (cuts[call % cuts.size()]), signal.size() - at));
            float* in = signal.data() + at;
            EXPECT_EQ (analysis->analyse (&in, frames), DspStatus::ok);
            at += static_cast<size_t> (frames);
        }
        std::vector<int> positions;
        for (int i = 0; i < marks.getCount(); ++i)
            positions.push_back (marks.getPosition (i));
        return positions;
    };
    const auto reference = marksFor ({ 4096 });
    ASSERT_GT (reference.size(), 200u);
    EXPECT_EQ (marksFor (GetParam().cuts), reference);
}

INSTANTIATE_TEST_SUITE_P (Cuts, PsolaTrackedCutTest,
                          ::testing::Values (TrackedCutCase { 1024, { 500 } }, TrackedCutCase { 1024, { 37, 0, 0, 1500 } },
                                             TrackedCutCase { 2048, { 128, 0 } }, TrackedCutCase { 2048, { 3000, 0, 1, 0 } }));

TEST_F (PsolaAnalysisTest, TrackedInputWithoutPitchFallsBackToAQuarterFrameWindow)
{
    // Silence has no estimate at all (frequency 0): W = F/4, searched with the F/2 correlator.
    make (44100.0f, 1024, 1, 0, true);
    feed (std::vector<float> (30000, 0.0f));
    const auto& tracked = static_cast<const CPSOLAAnalysis&> (*analysis);
    EXPECT_EQ (tracked.getWindow(), 256);
    EXPECT_EQ (tracked.getCorrelatorSize(), 512);
    for (int i = 1; i < marks.getCount(); ++i)
        EXPECT_EQ (marks.getPeriod (i - 1), 128) << i;
    EXPECT_GT (marks.getCount(), 200);

    // Noise is tracked too, and flush still ends the list at the end of the input.
    make (44100.0f, 1024, 1, 0, true);
    feed (v3test::whiteNoise (30000, 38));
    analysis->flush();
    EXPECT_EQ (marks.getLastPosition(), 30000);
}

TEST_F (PsolaAnalysisTest, LoudMarksAreVoicedAndCarryTheirEnergy)
{
    feed (v3test::sine (30000, 1.0 / 150.0, 1.0, 0.5f));
    ASSERT_GT (marks.getCount(), 20);
    for (int i = 5; i < marks.getCount(); ++i)
    {
        EXPECT_EQ (marks.getVoicing (i), 12.0f);
        EXPECT_NEAR (marks.getEnergy (i), 0.125f, 0.01f) << i; // a^2 / 2 over whole periods
    }
}

TEST_F (PsolaAnalysisTest, AnOnsetAfterSilenceIsAStrongMark)
{
    std::vector<float> signal (20000, 0.0f);
    const auto tone = v3test::sine (10000, 1.0 / 100.0, 1.0, 0.8f);
    std::copy (tone.begin(), tone.end(), signal.begin() + 8000);
    feed (signal);

    float strongest = 0.0f;
    int at = -1;
    for (int i = 0; i < marks.getCount(); ++i)
        if (marks.getStrength (i) > strongest)
        {
            strongest = marks.getStrength (i);
            at = marks.getPosition (i);
        }
    EXPECT_GT (strongest, 0.7f);
    EXPECT_GE (at, 8000);
    EXPECT_LT (at, 8000 + 600);
}

TEST_F (PsolaAnalysisTest, AMarkTooCloseToThePreviousOneKeepsThePreviousSpacing)
{
    // Isolated pulse pairs 20 samples apart: their cross term puts the correlation peak at a lag
    // of W/2 - 20, which would place a mark 20 samples (below Pmin/4 = 32) after the previous one.
    std::vector<float> signal (30000, 0.0f);
    for (int at = 1000; at + 20 < 30000; at += 1500)
    {
        signal[static_cast<size_t> (at)] = 1.0f;
        signal[static_cast<size_t> (at + 20)] = 1.0f;
    }
    feed (signal);
    const auto gaps = spacings();
    ASSERT_GT (gaps.size(), 50u);
    EXPECT_GE (*std::min_element (gaps.begin(), gaps.end()), 32);
}

TEST_F (PsolaAnalysisTest, ChannelsAreSummed)
{
    const auto left = psolatest::pulseTrain (173.0, 20000, 10);
    feed (left);
    const auto mono = spacings();

    marks.clear();
    make (44100.0f, -1, 2, 0);
    const std::vector<float> half (left.size(), 0.0f);
    for (size_t at = 0; at < left.size(); at += 500)
    {
        float* in[] = { const_cast<float*> (left.data()) + at, const_cast<float*> (half.data()) + at };
        ASSERT_EQ (analysis->analyse (in, static_cast<int> (std::min<size_t> (500, left.size() - at))), DspStatus::ok);
    }
    EXPECT_EQ (spacings(), mono);
}

TEST_F (PsolaAnalysisTest, FlushEndsTheListExactlyAtTheEndOfTheInput)
{
    feed (v3test::sine (12345, 1.0 / 210.0, 1.0));
    analysis->flush();
    EXPECT_EQ (marks.getLastPosition(), 12345);
    for (int i = 0; i + 1 < marks.getCount(); ++i)
        EXPECT_GT (marks.getPeriod (i), 0) << i;
}

// A full reserved list is never grown: the analysis keeps the input until the owner trims the
// list, then goes on with the same marks; a flush that still finds the list full ends it at the
// end of the input in place of its newest mark.
class PsolaAnalysisFullListTest : public ::testing::Test
{
protected:
    std::unique_ptr<CPSOLAAnalysisIf> analyseInto (CPitchMarks& list)
    {
        CPSOLAAnalysisIf* created = nullptr;
        EXPECT_EQ (createPsolaAnalysis (&created, &list, 44100.0f, 0, 1, false, 1, 0), DspStatus::ok);
        std::unique_ptr<CPSOLAAnalysisIf> analysis (created);
        float* in = const_cast<float*> (tone.data());
        EXPECT_EQ (analysis->analyse (&in, static_cast<int> (tone.size())), DspStatus::ok);
        return analysis;
    }

    const std::vector<float> tone = v3test::sine (20000, 44100.0 / 210.0, 44100.0);
};

TEST_F (PsolaAnalysisFullListTest, WaitsForRoomAndGoesOnWithTheSameMarks)
{
    CPitchMarks unlimited;
    ASSERT_EQ (unlimited.reserve (4096), DspStatus::ok);
    analyseInto (unlimited);
    ASSERT_GT (unlimited.getCount(), 70);

    CPitchMarks limited;
    ASSERT_EQ (limited.reserve (24), DspStatus::ok);
    auto analysis = analyseInto (limited);
    ASSERT_TRUE (limited.isFull());
    ASSERT_EQ (limited.getCapacity(), 24);
    std::vector<int> placed;
    // Take the marks 8 at a time, as an owner trims its list.
    while (limited.isFull())
    {
        for (int i = 0; i < 8; ++i)
            placed.push_back (limited.getPosition (i));
        limited.keepLast (limited.getCount() - 8);
        float* none = nullptr;
        ASSERT_EQ (analysis->analyse (&none, 0), DspStatus::ok);
        ASSERT_LE (limited.getCount(), 24);
    }
    for (int i = 0; i < limited.getCount(); ++i)
        placed.push_back (limited.getPosition (i));

    std::vector<int> expected;
    for (int i = 0; i < unlimited.getCount(); ++i)
        expected.push_back (unlimited.getPosition (i));
    EXPECT_EQ (placed, expected);
}

TEST_F (PsolaAnalysisFullListTest, AFlushIntoAFullListEndsItInPlaceOfTheNewestMark)
{
    CPitchMarks tiny;
    ASSERT_EQ (tiny.reserve (4), DspStatus::ok);
    auto analysis = analyseInto (tiny);
    ASSERT_TRUE (tiny.isFull());
    const int third = tiny.getPosition (2);
    analysis->flush();
    EXPECT_EQ (tiny.getCount(), 4);
    EXPECT_EQ (tiny.getCapacity(), 4);
    EXPECT_EQ (tiny.getPosition (2), third);
    EXPECT_EQ (tiny.getLastPosition(), 20000);
}

TEST_F (PsolaAnalysisTest, FlushWithoutInputKeepsOneMarkAtZero)
{
    analysis->flush();
    ASSERT_EQ (marks.getCount(), 1);
    EXPECT_EQ (marks.getPosition (0), 0);
}

TEST_F (PsolaAnalysisTest, ResetStartsAgainWithOneMarkAtZero)
{
    feed (v3test::whiteNoise (5000, 1));
    analysis->reset();
    ASSERT_EQ (marks.getCount(), 1);
    EXPECT_EQ (marks.getPosition (0), 0);
    feed (std::vector<float> (3000, 0.0f));
    EXPECT_EQ (marks.getPosition (1), 256);
}

TEST_F (PsolaAnalysisTest, SkipHopPlacesAMarkOneAdvanceHopOn)
{
    analysis->skipHop();
    EXPECT_EQ (marks.getLastPosition(), 256);
    feed (std::vector<float> (2000, 0.0f));
    EXPECT_EQ (marks.getLastPosition() % 256, 0);
}

TEST_F (PsolaAnalysisTest, RefusesMoreInputThanItsFreeCapacity)
{
    const int free = analysis->getFreeCapacity();
    EXPECT_EQ (free, 32768);
    std::vector<float> signal (static_cast<size_t> (free) + 1, 0.25f);
    float* in = signal.data();
    EXPECT_EQ (analysis->analyse (&in, free + 1), DspStatus::badArgument);
    EXPECT_EQ (analysis->getFreeCapacity(), free);
    EXPECT_EQ (analysis->analyse (&in, -1), DspStatus::badArgument);
    EXPECT_EQ (marks.getCount(), 1);
}

class PsolaAnalysisAllocationTest : public PsolaAnalysisTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (PsolaAnalysisAllocationTest, AnalyseAllocatesNothing)
{
    if (GetParam())
        make (44100.0f, 1024, 1, 0, true);
    const auto signal = v3test::sine (80 * 512, 1.0 / 123.4, 1.0);
    vendril::test::ScopedAllocationCount heap;
    vendril::test::ScopedDspMemory dsp;
    for (size_t at = 0; at < signal.size(); at += 512)
    {
        float* in = const_cast<float*> (signal.data()) + at;
        analysis->analyse (&in, 512);
        if (marks.getCount() > 256)
            marks.keepLast (128);
    }
    analysis->flush();
    EXPECT_EQ (heap.count(), 0);
    EXPECT_EQ (dsp.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P (Tracker, PsolaAnalysisAllocationTest, ::testing::Bool());

struct SizeCase
{
    float rate;
    int frameParameter;
    PsolaAnalysisSizes expected;
};

class PsolaAnalysisSizesTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (PsolaAnalysisSizesTest, FollowTheRateAndFrameParameter)
{
    const SizeCase c = GetParam();
    const auto s = PsolaAnalysisSizes::forRate (c.rate, c.frameParameter);
    EXPECT_EQ (s.frameSize, c.expected.frameSize);
    EXPECT_EQ (s.window, c.expected.window);
    EXPECT_EQ (s.searchRadius, c.expected.searchRadius);
    EXPECT_EQ (s.minimumPeriod, c.expected.minimumPeriod);
    EXPECT_EQ (s.advanceHop, c.expected.advanceHop);
    EXPECT_EQ (s.flushBlock, c.expected.flushBlock);
    EXPECT_EQ (s.defaultCapacity, c.expected.defaultCapacity);
}

// frame, window, radius, Pmin, advance hop, flush block, capacity
INSTANTIATE_TEST_SUITE_P (Table, PsolaAnalysisSizesTest,
                          ::testing::Values (SizeCase { 44100.0f, -1, { 512, 512, 256, 128, 256, 8192, 32768 } },
                                             SizeCase { 22050.0f, 0, { 256, 256, 128, 256, 512, 4096, 16384 } },
                                             SizeCase { 44100.0f, 1024, { 1024, 1024, 256, 128, 1024, 8192, 32768 } },
                                             SizeCase { 31999.0f, 512, { 512, 512, 32, 64, 512, 4096, 16384 } },
                                             SizeCase { 96000.0f, 256, { 512, 512, 64, 256, 2048, 16384, 65536 } },
                                             SizeCase { 192000.0f, 0, { 2048, 2048, 1024, 2048, 4096, 32768, 131072 } },
                                             SizeCase { 384000.0f, -1, { 4096, 4096, 2048, 1024, 2048, 65536, 262144 } },
                                             SizeCase { 300000.0f, 1024, { 8192, 8192, 2048, 1024, 8192, 65536, 262144 } }));

TEST (PsolaAnalysisFactoryTest, RefusesWhatItCannotBuild)
{
    CPitchMarks marks;
    CPSOLAAnalysisIf* out = nullptr;
    EXPECT_EQ (createPsolaAnalysis (&out, nullptr, 44100.0f, -1, 1, false, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 512000.0f, -1, 1, false, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 0.0f, -1, 1, false, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -2, 1, false, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 0, false, 1, 0), DspStatus::badChannelCount);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 49, false, 1, 0), DspStatus::badChannelCount);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 1, false, 0, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 1, true, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 7999.0f, 1024, 1, true, 1, 0), DspStatus::badSampleRate);
    EXPECT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 1, false, 1, 1023), DspStatus::badArgument);
    EXPECT_EQ (out, nullptr);
    EXPECT_EQ (marks.getCount(), 0);
}

TEST (PsolaAnalysisFactoryTest, AddsAMarkAtZeroOnlyToAnEmptyList)
{
    CPitchMarks marks;
    marks.addMark (77, 0, 0, 0, 0);
    CPSOLAAnalysisIf* out = nullptr;
    ASSERT_EQ (createPsolaAnalysis (&out, &marks, 44100.0f, -1, 1, false, 1, 0), DspStatus::ok);
    std::unique_ptr<CPSOLAAnalysisIf> owner (out);
    ASSERT_EQ (marks.getCount(), 1);
    EXPECT_EQ (marks.getPosition (0), 77);
}
} // namespace
