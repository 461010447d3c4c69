#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Behaviour shared by the Pro and the V3 synthesis, run over both.
namespace
{
using psolatest::Channels;
using SynthesisIf = PSOLASynthForKelvanePro::CPSOLASynthesisIf;

struct ProVariant
{
    static int create (SynthesisIf** out, CPitchMarksIf* marks, int length, int channels, int capacity)
    {
        return createPsolaSynthesis (out, marks, length, channels, capacity);
    }
};

struct V3Variant
{
    static int create (SynthesisIf** out, CPitchMarksIf* marks, int length, int channels, int capacity)
    {
        return createPsolaSynthesisV3 (out, marks, length, channels, capacity);
    }
};

template <typename Variant>
class PsolaGrainSynthesisTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ (marks.reserve (2048), DspStatus::ok); }

    std::unique_ptr<SynthesisIf> make (int length, int channels, int capacity = 0)
    {
        SynthesisIf* created = nullptr;
        EXPECT_EQ (Variant::create (&created, &marks, length, channels, capacity), DspStatus::ok);
        created->setGrainResamplingOff (true);
        return std::unique_ptr<SynthesisIf> (created);
    }

    // Marks every `period` samples (rounded) from 0 up to `end`.
    void addMarks (double period, int end)
    {
        for (int k = 0; std::lround (k * period) <= end; ++k)
            marks.addMark (static_cast<int> (std::lround (k * period)), 12.0f, 0.0f, 0.0f, 0.0f);
    }

    CPitchMarks marks;
};

using Variants = ::testing::Types<ProVariant, V3Variant>;
TYPED_TEST_SUITE (PsolaGrainSynthesisTest, Variants);

TYPED_TEST (PsolaGrainSynthesisTest, IdentityReproducesEveryChannel)
{
    const int length = 20000;
    const Channels input { v3test::whiteNoise (length, 11), v3test::sine (length, 0.013, 1.0) };
    this->addMarks (100.0, length + 200);
    auto synthesis = this->make (256, 2);

    const auto result = psolatest::drive (*synthesis, input, 256, 1000);
    ASSERT_EQ (result.status, 0);
    ASSERT_GT (result.blocks, 70);
    for (size_t c = 0; c < input.size(); ++c)
        EXPECT_GT (v3test::snrDb (input[c], result.output[c], 0, result.output[c].size()), 110.0) << "channel " << c;
}

TYPED_TEST (PsolaGrainSynthesisTest, TimeFactorTwoDoublesTheLengthAndKeepsThePitch)
{
    const double period = 200.45; // 220 Hz at 44.1 kHz, not a whole number of samples
    const int length = 44100;
    const Channels input { v3test::sine (length, 1.0 / period, 1.0) };
    this->addMarks (period, length + 400);
    auto synthesis = this->make (512, 1);
    synthesis->setTimeFactor (2.0f);

    const auto result = psolatest::drive (*synthesis, input, 512, 1000);
    ASSERT_EQ (result.status, 0);
    const auto produced = static_cast<double> (result.output[0].size());
    EXPECT_NEAR (synthesis->getReadPosition() / produced, 0.5, 0.01);
    EXPECT_NEAR (result.consumed / produced, 0.5, 0.02);

    const double f0 = psolatest::risingCrossingFrequency (result.output[0], 1024, result.output[0].size());
    EXPECT_LT (std::fabs (psolatest::centsBetween (f0, 1.0 / period)), 5.0) << "f0 " << f0 * 44100.0 << " Hz";
}

TYPED_TEST (PsolaGrainSynthesisTest, MarkTrimmingOverThousandsOfMarksNeverBreaksTheOutput)
{
    const int length = 300000;
    const Channels input { v3test::whiteNoise (length, 5) };
    auto synthesis = this->make (256, 1);
    int nextMark = 0;
    auto addAndTrim = [&] (int consumed) {
        for (; nextMark <= consumed + 2000; nextMark += 100)
            this->marks.addMark (nextMark, 12.0f, 0.0f, 0.0f, 0.0f);
        if (this->marks.getCount() > 256 && synthesis->getCurrentMarkIndex() > 128)
        {
            this->marks.keepLast (this->marks.getCount() - 128);
            synthesis->shiftMarkIndices (-128);
        }
    };

    const auto result = psolatest::drive (*synthesis, input, 256, 100000, addAndTrim);
    EXPECT_EQ (result.status, 0);
    EXPECT_GT (nextMark / 100, 2900);
    EXPECT_GT (v3test::snrDb (input[0], result.output[0], 0, result.output[0].size()), 110.0);
    EXPECT_LE (this->marks.getCount(), 2048);
}

TYPED_TEST (PsolaGrainSynthesisTest, ProcessAllocatesNothing)
{
    const int length = 20000;
    const Channels input { v3test::whiteNoise (length, 3), v3test::whiteNoise (length, 4) };
    this->addMarks (150.0, length + 300);
    auto synthesis = this->make (128, 2);
    synthesis->setTimeFactor (1.5f);

    std::vector<float> left (128), right (128);
    float* outs[] = { left.data(), right.data() };
    synthesis->setOutputLengthOnly (128);

    vendril::test::ScopedAllocationCount heap;
    vendril::test::ScopedDspMemory dsp;
    int consumed = 0;
    for (int block = 0; block < 50; ++block)
    {
        const int need = synthesis->planInputNeed();
        float* ins[] = { const_cast<float*> (input[0].data()) + consumed, const_cast<float*> (input[1].data()) + consumed };
        ASSERT_EQ (synthesis->process (ins, need, outs), DspStatus::ok);
        consumed += need;
    }
    EXPECT_EQ (heap.count(), 0);
    EXPECT_EQ (dsp.requests(), 0);
}

TYPED_TEST (PsolaGrainSynthesisTest, RefusesInputBeyondItsCapacity)
{
    this->addMarks (100.0, 1000);
    auto synthesis = this->make (64, 1, 512);
    std::vector<float> big (513, 0.0f), out (64);
    float* in[] = { big.data() };
    float* outs[] = { out.data() };
    EXPECT_EQ (synthesis->process (in, 513, outs), DspStatus::badArgument);
    EXPECT_EQ (synthesis->process (in, -1, outs), DspStatus::badArgument);
    EXPECT_EQ (synthesis->process (in, 512, outs), DspStatus::ok);
}

TYPED_TEST (PsolaGrainSynthesisTest, AnswersNeedsInputWithoutMarks)
{
    auto synthesis = this->make (64, 1);
    EXPECT_EQ (synthesis->planInputNeed(), -1);
    std::vector<float> in (64, 0.25f), out (64, 1.0f);
    float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    EXPECT_EQ (synthesis->process (ins, 64, outs), DspStatus::needsInput);
}

TYPED_TEST (PsolaGrainSynthesisTest, WithoutInputDeliversSilence)
{
    this->addMarks (100.0, 1000);
    auto synthesis = this->make (64, 1);
    std::vector<float> out (64, 1.0f);
    float* outs[] = { out.data() };
    EXPECT_EQ (synthesis->process (nullptr, 0, outs), DspStatus::ok);
    EXPECT_EQ (out, std::vector<float> (64, 0.0f));
}

TYPED_TEST (PsolaGrainSynthesisTest, AMarkOutsideTheHistoryAnswersNeedsInput)
{
    this->marks.addMark (0, 12.0f, 0, 0, 0);
    this->marks.addMark (100000, 12.0f, 0, 0, 0);
    this->marks.addMark (100100, 12.0f, 0, 0, 0);
    auto synthesis = this->make (64, 1, 4096);
    synthesis->setReadPosition (100000.0);
    std::vector<float> in (64, 0.25f), out (64);
    float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    EXPECT_EQ (synthesis->process (ins, 64, outs), DspStatus::needsInput);
}

TYPED_TEST (PsolaGrainSynthesisTest, StartAtTakesTheNearestMark)
{
    this->addMarks (100.0, 1000);
    auto synthesis = this->make (64, 1);
    EXPECT_EQ (synthesis->startAt (420), 400);
    EXPECT_EQ (synthesis->getCurrentMarkIndex(), 4);
    EXPECT_DOUBLE_EQ (synthesis->getReadPosition(), 400.0);
}

// Quiet noise, then a hit whose start rises a good part of a period before its
// onset mark (as a band-split attack does): the hit's start must play once, where it belongs, not
// once more ahead of the hit each time the mark before the onset is repeated.
struct HitCase
{
    Channels (*input)();
    float timeFactor;
    const char* name;
};

class HitStart
{
public:
    static constexpr int markSpacing = 256;
    static constexpr int onset = 41 * markSpacing;
    static constexpr int leadIn = 130; // the hit starts this far before its onset mark
    static constexpr int clickLead = 200; // the click starts this far before its onset mark
    static constexpr float noiseLevel = 0.001f;

    static Channels input()
    {
        const int length = onset + 8000;
        auto samples = v3test::whiteNoise (length, 21, noiseLevel);
        const auto hit = v3test::whiteNoise (length, 22, 1.0f);
        for (int n = onset - leadIn; n < onset; ++n)
            samples[static_cast<size_t> (n)] += 0.03f * hit[static_cast<size_t> (n)];
        for (int n = onset; n < length; ++n)
            samples[static_cast<size_t> (n)] += 0.5f * std::exp (-(n - onset) / 3000.0f) * hit[static_cast<size_t> (n)];
        return { samples };
    }

    /** A click that has died away before its onset mark, all of it in the span of the mark before
        (a band-split click whose mark the analysis sets where its energy has passed). */
    static Channels clickInput()
    {
        const int length = onset + 8000;
        auto samples = v3test::whiteNoise (length, 23, noiseLevel);
        const auto click = v3test::whiteNoise (length, 24, 1.0f);
        for (int n = onset - clickLead; n < onset; ++n)
            samples[static_cast<size_t> (n)] += 0.5f * std::exp (-(n - onset + clickLead) / 20.0f) * click[static_cast<size_t> (n)];
        return { samples };
    }

    static void addMarks (CPitchMarks& marks, int end)
    {
        for (int position = 0; position <= end; position += markSpacing)
            marks.addMark (position, 12.0f, 0.0f, position == onset ? 1.0f : 0.0f, 0.0f);
    }

    /** How many times the output rises from the noise floor to ten times it before the hit has
        played for a while: 1 when the hit's start plays once. */
    static int rises (const std::vector<float>& output, float timeFactor)
    {
        constexpr int block = 32;
        const auto end = std::min (output.size(), static_cast<size_t> (onset * timeFactor + 1000.0f));
        int count = 0;
        bool armed = true;
        for (size_t from = 0; from + block <= end; from += block)
        {
            float peak = 0.0f;
            for (size_t n = from; n < from + block; ++n)
                peak = std::max (peak, std::abs (output[n]));
            if (armed && peak > 10.0f * noiseLevel)
            {
                ++count;
                armed = false;
            }
            else if (peak < 4.0f * noiseLevel)
                armed = true;
        }
        return count;
    }
};

TYPED_TEST (PsolaGrainSynthesisTest, AHitStartingBeforeItsMarkPlaysItsStartOnce)
{
    // Factors 2, 3 and 1.585 repeat marks (1.585: x1.33 with a shift of +3 semitones, which a
    // stretcher that resamples afterwards runs as one time factor); 0.5 skips them. The onset
    // mark's grain fades in over the span before it, so taking the onset mark twice plays a click
    // that lies there twice, the copy a grain after it.
    for (const HitCase& hitCase :
         { HitCase { HitStart::input, 2.0f, "x2" }, HitCase { HitStart::input, 1.585f, "x1.585" }, HitCase { HitStart::input, 3.0f, "x3" },
           HitCase { HitStart::input, 0.5f, "x0.5" }, HitCase { HitStart::clickInput, 1.5f, "click x1.5" },
           HitCase { HitStart::clickInput, 2.0f, "click x2" }, HitCase { HitStart::clickInput, 2.5f, "click x2.5" },
           HitCase { HitStart::clickInput, 3.0f, "click x3" } })
    {
        this->marks.clear();
        const auto input = hitCase.input();
        HitStart::addMarks (this->marks, static_cast<int> (input[0].size()) + 1000);
        auto synthesis = this->make (256, 1);
        synthesis->setTimeFactor (hitCase.timeFactor);

        const auto result = psolatest::drive (*synthesis, input, 256, 2000);
        ASSERT_EQ (result.status, 0) << hitCase.name;
        ASSERT_GT (result.output[0].size(), static_cast<size_t> (HitStart::onset * hitCase.timeFactor + 1000.0f)) << hitCase.name;
        EXPECT_EQ (HitStart::rises (result.output[0], hitCase.timeFactor), 1) << hitCase.name;
    }
}

TYPED_TEST (PsolaGrainSynthesisTest, SkippedOrRepeatedMarksKeepTheLevelOfNoiseAndOfATone)
{
    // Skipping or repeating a mark crossfades two grains that hold different stretches of input.
    // Noise adds up in power there, and a crossfade built for grains in phase dipped its level by
    // up to a decibel; a tone whose period the marks follow stays in phase and must not be raised,
    // nor when a shift crossfades different parts of its period. A shift down spaces the grains
    // more than a period apart: fades that ended a period after the mark left a dip between the
    // grains, whatever they held.
    using psolatest::LevelCase;
    const int length = 60000;
    for (const LevelCase& level : { LevelCase { true, 0.5f, 1.0f, "noise x0.5" }, LevelCase { true, 0.75f, 1.0f, "noise x0.75" },
                                    LevelCase { true, 1.5f, 1.0f, "noise x1.5" }, LevelCase { true, 2.0f, 1.0f, "noise x2" },
                                    LevelCase { true, 1.0f, 1.5f, "noise shifted up" }, LevelCase { true, 1.0f, 0.84f, "noise shifted down" },
                                    LevelCase { true, 1.0f, 0.667f, "noise shifted down more" },
                                    LevelCase { true, 1.0f, 0.5f, "noise shifted down an octave" }, LevelCase { false, 0.5f, 1.0f, "tone x0.5" },
                                    LevelCase { false, 2.0f, 1.0f, "tone x2" }, LevelCase { false, 1.0f, 1.5f, "tone shifted up" },
                                    LevelCase { false, 1.0f, 1.2f, "tone shifted up less" } })
    {
        this->marks.clear();
        // Shifted, the tone is a harmonic one: grains of a pure sine cancel in part when a shift
        // overlaps different parts of its period, which is the synthesis's own sound.
        const bool harmonic = ! level.noise && level.pitch != 1.0f;
        const auto tone = harmonic ? psolatest::harmonicTone (length) : v3test::sine (length, 294.0, 44100.0);
        this->addMarks (harmonic ? 44100.0 / 220.0 : 150.0, length + 300);
        auto synthesis = this->make (256, 1);

        const double change = psolatest::levelChangeDb (*synthesis, level.noise ? v3test::whiteNoise (length, 21) : tone, level);
        const double tolerance = level.noise ? 0.2 : (harmonic ? 0.1 : 0.05);
        EXPECT_NEAR (change, 0.0, tolerance) << level.name;
    }
}

// A sound out of digital silence, its marks laid as an analysis lays them: far apart over the
// silence, the last silent span ending short of the sound, whose start lies inside the span of the
// mark after it. Compressed, the long silent grain moved the read position past that mark, and the
// grain taken next faded the sound in at the input's pace ahead of its mark: it began 847 samples
// early at x0.5 and 168 at x0.75; at x0.9 it began 179 samples late.
TYPED_TEST (PsolaGrainSynthesisTest, ASoundOutOfSilenceStartsWhereTheStretchPutsIt)
{
    constexpr int start = 4353;
    constexpr int length = start + 12000;
    std::vector<float> samples (length, 0.0f);
    const auto burst = v3test::whiteNoise (length, 31, 0.5f);
    for (int n = start; n < length; ++n)
        samples[static_cast<size_t> (n)] = burst[static_cast<size_t> (n)] * std::exp (-(n - start) / 4000.0f);
    const Channels input { samples };
    for (const float timeFactor : { 0.5f, 0.6f, 0.75f, 0.9f })
    {
        this->marks.clear();
        for (const int position : { 0, 1024, 2048, 2304 })
            this->marks.addMark (position, 12.0f, 0.0f, 0.0f, 0.0f);
        for (int position = 4075; position <= length + 1000; position += 500)
            this->marks.addMark (position, 12.0f, 0.0f, 0.0f, 0.0f);
        auto synthesis = this->make (256, 1);
        synthesis->setTimeFactor (timeFactor);

        const auto result = psolatest::drive (*synthesis, input, 256, 200);
        ASSERT_EQ (result.status, 0) << "x" << timeFactor;
        const auto& output = result.output[0];
        const auto sounding = std::find_if (output.begin(), output.end(), [] (float x) { return x != 0.0f; });
        ASSERT_NE (sounding, output.end()) << "x" << timeFactor;
        // Within a few samples of rounding: a grain lands on a whole output sample.
        EXPECT_NEAR (static_cast<double> (sounding - output.begin()), start * timeFactor, 4.0) << "x" << timeFactor;
    }
}

TYPED_TEST (PsolaGrainSynthesisTest, FreezeHoldsTheReadPosition)
{
    const Channels input { v3test::whiteNoise (8000, 8) };
    this->addMarks (100.0, 9000);
    auto synthesis = this->make (128, 1);
    psolatest::drive (*synthesis, input, 128, 4);
    synthesis->freeze (true);
    const double held = synthesis->getReadPosition();
    psolatest::drive (*synthesis, input, 128, 4);
    EXPECT_DOUBLE_EQ (synthesis->getReadPosition(), held);
}

TEST (PsolaSynthesisFactoryTest, RefusesBadArguments)
{
    CPitchMarks marks;
    SynthesisIf* out = nullptr;
    EXPECT_EQ (createPsolaSynthesis (nullptr, &marks, 64, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaSynthesis (&out, nullptr, 64, 1, 0), DspStatus::badArgument);
    EXPECT_EQ (createPsolaSynthesisV3 (&out, &marks, 64, 0, 0), DspStatus::badChannelCount);
    EXPECT_EQ (createPsolaSynthesisV3 (&out, &marks, 64, 49, 0), DspStatus::badChannelCount);
    EXPECT_EQ (out, nullptr);
}

TEST (PsolaSynthesisFactoryTest, AnAllocationFailureIsReportedWithANullObject)
{
    CPitchMarks marks;
    SynthesisIf* out = nullptr;
    vendril::test::ScopedDspMemory failing;
    failing.failAfter (3);
    EXPECT_EQ (createPsolaSynthesis (&out, &marks, 64, 2, 0), DspStatus::outOfMemory);
    EXPECT_EQ (out, nullptr);
    EXPECT_EQ (createPsolaSynthesis (&out, &marks, 64, 2, PsolaLimits::maxSynthesisCapacity + 1), DspStatus::badArgument);
}
} // namespace
