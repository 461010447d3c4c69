#include "dsp/stretch/engines/pro/CkelvaneSOLO.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "tests/dsp/stretch/support/McEngineTestSupport.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The SOLO engine (pure PSOLA, Pro modes 4 and 5): its frame needs, its factors, its flush, pitch
// and duration at stretch 2, and a long run's marks and memory.
namespace
{
using SoloPtr = mctest::ProPtr;

SoloPtr makeSolo (int mode, int blockSize = 512, int channels = 1, float rate = 44100.0f)
{
    CKelvaneProIf* engine = nullptr;
    EXPECT_EQ (makeProEngine (&engine, blockSize, channels, rate, mode), DspStatus::ok);
    return SoloPtr (engine);
}

CkelvaneSOLO& solo (const SoloPtr& engine)
{
    return dynamic_cast<CkelvaneSOLO&> (*engine);
}

// Runs a mono signal through at the reported need (the last block takes what is left); returns
// the output of the blocks and the flush.
std::vector<float> render (CKelvaneProIf& engine, const std::vector<float>& input, int blockSize)
{
    std::vector<float> output, block (static_cast<size_t> (blockSize));
    float* out = block.data();
    size_t position = 0;
    for (;;)
    {
        int need = engine.setOutputBlockSize (blockSize);
        if (need < 0 || position >= input.size())
            break;
        need = static_cast<int> (std::min (static_cast<size_t> (need), input.size() - position));
        float* in = const_cast<float*> (input.data()) + position;
        EXPECT_EQ (engine.process (&in, need, &out), DspStatus::ok);
        position += static_cast<size_t> (need);
        output.insert (output.end(), block.begin(), block.end());
    }
    for (int guard = 0; guard < 1000 && engine.flush (&out) == blockSize; ++guard)
        output.insert (output.end(), block.begin(), block.end());
    return output;
}

class SoloModeTest : public ::testing::TestWithParam<int>
{
};

TEST_P (SoloModeTest, FrameSizeAndNeedsFollowTheRateBlockAndFactors)
{
    auto engine = makeSolo (GetParam());
    EXPECT_EQ (solo (engine).getFrameSize(), 2048);
    // Before any input, the buffer need max(2 x 512, 2.5 x 2048) = 5120 wins over
    // 2048 + 512 + 2048 at neutral factors.
    EXPECT_EQ (engine->setOutputBlockSize (512), 5120);
    float pitch = 2.0f;
    ASSERT_EQ (engine->setStretchPitch (0.5f, &pitch, false), DspStatus::ok);
    // Before any input: 2048 + 512 + 2048 x 2 / 0.5.
    EXPECT_EQ (engine->setOutputBlockSize (512), 10752);
    EXPECT_EQ (solo (makeSolo (GetParam(), 512, 1, 96000.0f)).getFrameSize(), 4096);
    EXPECT_EQ (solo (makeSolo (GetParam(), 512, 1, 192000.0f)).getFrameSize(), 8192);
}

TEST_P (SoloModeTest, FactorsWithinTheRangeAreTakenUnchangedAndOthersRefused)
{
    auto engine = makeSolo (GetParam());
    for (const float stretch : { 1.0f / 128.0f, 0.0999f, 1.0f, 37.0f, 128.0f })
    {
        float pitch = 1.37f;
        EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok) << stretch;
        EXPECT_EQ (pitch, 1.37f);
        float adjusted = stretch;
        EXPECT_EQ (engine->setStretchPitchAdjustStretch (&adjusted, 0.01f, false), DspStatus::ok);
        EXPECT_EQ (adjusted, stretch);
    }
    float pitch = 2.0f;
    ASSERT_EQ (engine->setStretchPitch (0.5f, &pitch, false), DspStatus::ok);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto& [stretch, refusedPitch] : { std::pair { nan, 1.0f }, std::pair { inf, 1.0f }, std::pair { 0.0f, 1.0f },
                                                 std::pair { -1.0f, 1.0f }, std::pair { 1.0f, nan }, std::pair { 1.0f, -inf },
                                                 std::pair { 1.0f, 0.0f }, std::pair { 0.0077f, 1.0f }, std::pair { 1.0f, 129.0f },
                                                 std::pair { 1e-30f, 1e30f } })
    {
        float p = refusedPitch;
        EXPECT_EQ (engine->setStretchPitch (stretch, &p, false), DspStatus::badArgument) << stretch << " " << refusedPitch;
        EXPECT_EQ (engine->getMaxFramesNeeded (stretch, refusedPitch), -1);
    }
    // The factors in force are still 0.5 and 2.
    EXPECT_EQ (engine->setOutputBlockSize (512), 10752);
}

TEST_P (SoloModeTest, TinyFactorsSaturateTheNeedAtTheInputCapacity)
{
    auto engine = makeSolo (GetParam());
    const int capacity = solo (engine).getInputCapacity();
    EXPECT_EQ (capacity, 41 * 2048 - 1); // 2048 / 0.025 in float-rounded factors
    constexpr float tiny = 1.0f / 128.0f, huge = 128.0f;
    EXPECT_EQ (engine->getMaxFramesNeeded (tiny, 1.0f), capacity);
    EXPECT_EQ (engine->getMaxFramesNeeded (1.0f, huge), capacity);
    float pitch = huge;
    ASSERT_EQ (engine->setStretchPitch (tiny, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->setOutputBlockSize (512), capacity);

    // More than the free capacity is refused with nothing consumed: the same stream then renders
    // as on an engine that never saw the refused call.
    std::vector<float> big (static_cast<size_t> (capacity) + 1, 0.25f);
    std::vector<float> out (512);
    float* in = big.data();
    float* o = out.data();
    EXPECT_EQ (engine->process (&in, capacity + 1, &o), DspStatus::badArgument);
    auto reference = makeSolo (GetParam());
    pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (1.0f, &pitch, false), DspStatus::ok);
    const auto tone = v3test::sine (20000, 440.0, 44100.0);
    EXPECT_EQ (render (*engine, tone, 512), render (*reference, tone, 512));
}

TEST_P (SoloModeTest, FlushGivesWholeBlocksThenEndsWithMinusOne)
{
    auto engine = makeSolo (GetParam());
    const auto tone = v3test::sine (20000, 440.0, 44100.0);
    std::vector<float> block (512);
    float* out = block.data();
    size_t position = 0;
    for (int need = engine->setOutputBlockSize (512); position + static_cast<size_t> (need) <= tone.size();
         need = engine->setOutputBlockSize (512))
    {
        float* in = const_cast<float*> (tone.data()) + position;
        ASSERT_EQ (engine->process (&in, need, &out), DspStatus::ok);
        position += static_cast<size_t> (need);
    }
    int flushes = 0;
    int last = 0;
    while (flushes < 100 && (last = engine->flush (&out)) == 512)
        ++flushes;
    // The stream's last block may be partial (the duration law); then the flush ends.
    if (last > 0)
    {
        EXPECT_LT (last, 512);
        last = engine->flush (&out);
    }
    EXPECT_EQ (last, -1);
    EXPECT_GT (flushes, 0);
    EXPECT_EQ (engine->flush (&out), -1);
}

// Renders a second of a sine at the factors; the output and its f0 error in cents against f0 x pitch.
std::pair<std::vector<float>, double> renderTone (int mode, float stretch, float pitch, double f0)
{
    auto engine = makeSolo (mode);
    EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    auto output = render (*engine, v3test::sine (44100, f0, 44100.0), 512);
    const double cycles = psolatest::risingCrossingFrequency (output, 8192, output.size() - 8192);
    return { std::move (output), psolatest::centsBetween (cycles * 44100.0, f0 * pitch) };
}

// Tones of whole and fractional periods (551.3, 400, 252, 200, 168.6, 147, 100.2 and 84.3
// samples) at stretch 2: f0 and the duration law in both modes. Marks a sample or two off the
// period per mark put the output 10 to 20 cents off. The tracked mode's marks first walk onto the
// waveform's peaks, 2 samples per mark; once there, a mark placed at the tracker's period cut to
// whole samples instead of the correlation's put 252 samples 5 cents sharp. The resampled mode's
// marks lie less than its window (512 samples at 44.1 kHz) apart, short of the 551 samples of
// 80 Hz: that tone is left to the tracked mode.
struct SoloToneCase
{
    int mode;
    double f0;
};

class SoloToneTest : public ::testing::TestWithParam<SoloToneCase>
{
};

TEST_P (SoloToneTest, StretchTwoKeepsThePitchAndTheDuration)
{
    const auto [output, cents] = renderTone (GetParam().mode, 2.0f, 1.0f, GetParam().f0);
    RecordProperty ("f0ErrorCents", std::to_string (cents));
    EXPECT_NEAR (cents, 0.0, 3.0);
    EXPECT_NEAR (static_cast<double> (output.size()), 2.0 * 44100, 512.0);
}

INSTANTIATE_TEST_SUITE_P (Tones, SoloToneTest,
                          ::testing::Values (SoloToneCase { proEngineSolo, 220.5 }, SoloToneCase { proEngineSolo, 300.0 },
                                             SoloToneCase { proEngineSolo, 80.0 }, SoloToneCase { proEngineSolo, 110.25 },
                                             SoloToneCase { proEngineSolo, 175.0 }, SoloToneCase { proEngineSolo, 261.6 },
                                             SoloToneCase { proEngineSoloResampled, 175.0 },
                                             SoloToneCase { proEngineSoloResampled, 220.5 },
                                             SoloToneCase { proEngineSoloResampled, 300.0 },
                                             SoloToneCase { proEngineSoloResampled, 110.25 },
                                             SoloToneCase { proEngineSoloResampled, 261.6 },
                                             SoloToneCase { proEngineSoloResampled, 440.0 },
                                             SoloToneCase { proEngineSoloResampled, 523.25 }),
                          [] (const ::testing::TestParamInfo<SoloToneCase>& row) {
                              // Mode and f0 in hundredths of a hertz: "Mode4_17500".
                              return "Mode" + std::to_string (row.param.mode) + "_"
                                     + std::to_string (std::lround (row.param.f0 * 100.0));
                          });

TEST_P (SoloModeTest, PitchOneAndAHalfIsReported)
{
    // Grain spacing is a whole number of samples: the error is reported, not bounded.
    const double cents = renderTone (GetParam(), 1.0f, 1.5f, 220.0).second;
    RecordProperty ("f0ErrorCents", std::to_string (cents));
    EXPECT_LT (std::fabs (cents), 100.0);
}

class SoloLongRunTest : public ::testing::TestWithParam<float>
{
};

// Eight seconds of a 1 kHz tone put 8000 marks through the engine, four times the 2048 its list
// holds: the list is trimmed again and again, in the compressed and in the stretched run.
TEST_P (SoloLongRunTest, EightSecondsOfToneKeepTheMarksReservedAndAllocateNothing)
{
    auto engine = makeSolo (proEngineSolo, 512);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (GetParam(), &pitch, false), DspStatus::ok);
    auto input = v3test::sine (8 * 44100 + 65536, 1000.0, 44100.0);
    std::vector<float> block (512);
    float* out = block.data();
    vendril::test::ScopedAllocationCount heap;
    vendril::test::ScopedDspMemory dsp;
    size_t position = 0;
    int largestMarkCount = 0;
    while (position < 8 * 44100)
    {
        const int need = engine->setOutputBlockSize (512);
        ASSERT_GE (need, 0);
        ASSERT_LE (position + static_cast<size_t> (need), input.size());
        float* in = input.data() + position;
        ASSERT_EQ (engine->process (&in, need, &out), DspStatus::ok);
        position += static_cast<size_t> (need);
        largestMarkCount = std::max (largestMarkCount, solo (engine).getMarkCount());
    }
    EXPECT_EQ (heap.count(), 0u);
    EXPECT_EQ (dsp.requests(), 0);
    EXPECT_LE (largestMarkCount, 2048);
    EXPECT_GE (largestMarkCount, 1000); // the list did reach the trimming level
}

// The largest first call the tracked engine takes (41 frame sizes) of a tone whose marks lie 22
// samples apart would give some 3600 marks at once. The list stays within its 2048 marks (the
// contract suite checks that no memory is asked for), and the output is that of an engine fed at
// its need from the start: the marks beyond the list wait in the analysis until the synthesis
// has moved on.
TEST (SoloMarkListTest, AHugeFirstCallKeepsTheMarksReservedAndTheOutput)
{
    auto fed = makeSolo (proEngineSolo, 512);
    auto flooded = makeSolo (proEngineSolo, 512);
    const int largest = flooded->getMaxFramesNeeded (0.1f, 4.0f);
    ASSERT_GT (largest, 80000);
    const auto input = v3test::sine (largest + 200000, 2000.0, 44100.0);
    std::vector<float> fedBlock (512), floodedBlock (512);
    float* fedOut = fedBlock.data();
    float* floodedOut = floodedBlock.data();
    size_t fedAt = 0, floodedAt = 0;
    auto feed = [&input] (CKelvaneProIf& engine, size_t& at, int frames, float** out) {
        float* in = const_cast<float*> (input.data()) + at;
        at += static_cast<size_t> (frames);
        return engine.process (&in, frames, out);
    };

    ASSERT_EQ (feed (*flooded, floodedAt, largest, &floodedOut), DspStatus::ok);
    int largestMarkCount = solo (flooded).getMarkCount();
    EXPECT_EQ (largestMarkCount, 2048);
    ASSERT_EQ (feed (*fed, fedAt, fed->setOutputBlockSize (512), &fedOut), DspStatus::ok);
    EXPECT_EQ (fedBlock, floodedBlock) << "block 0";
    for (int block = 1; block < 400; ++block)
    {
        ASSERT_EQ (feed (*fed, fedAt, fed->setOutputBlockSize (512), &fedOut), DspStatus::ok);
        ASSERT_EQ (feed (*flooded, floodedAt, flooded->setOutputBlockSize (512), &floodedOut), DspStatus::ok);
        largestMarkCount = std::max (largestMarkCount, solo (flooded).getMarkCount());
        ASSERT_EQ (fedBlock, floodedBlock) << "block " << block;
    }
    EXPECT_LE (largestMarkCount, 2048);
}

INSTANTIATE_TEST_SUITE_P (Modes, SoloModeTest, ::testing::Values (proEngineSolo, proEngineSoloResampled));
INSTANTIATE_TEST_SUITE_P (Stretches, SoloLongRunTest, ::testing::Values (4.0f, 0.25f));
} // namespace
