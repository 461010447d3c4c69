/*
 * Checks a splitter that divides a signal into a low and a high band whose sum is the input,
 * delayed by half a frame. Output comes in whole hops of half a frame, and the split between the
 * bands is a bin that follows the signal but stays at or below the cutoff bin. The first tests run
 * whole signals through runSplitter and measure the bands. The later ones read the split, cutoff
 * and envelope order, or call process() and createBandSplitter directly to fix their limits.
 */
#include "dsp/stretch/splitter/CFFTSplit.h"

#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/BandSplitterRun.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using psolatest::Channels;

constexpr int rate = 44100;
constexpr int fftLength = 1024; // the Pro engine's at 44.1 kHz
// Half a frame is the unit of output and also the delay of the bands, 512 samples here.
constexpr int hop = fftLength / 2;

// The factory hands over ownership through a raw pointer that plain delete releases, so the
// default unique_ptr fits. The last argument, a capacity of 0, does not mean no room: these
// splitters take 8 hops in one call.
std::unique_ptr<CFFTSplit> makeSplitter (int channels, float cutoffHz = 2000.0f)
{
    CFFTSplit* created = nullptr;
    EXPECT_EQ (createBandSplitter (&created, rate, channels, cutoffHz, fftLength, 0), DspStatus::ok);
    return std::unique_ptr<CFFTSplit> (created);
}

TEST (CFFTSplitTest, LowPlusHighIsTheInputDelayedByHalfAFrame)
{
    const int length = 40 * hop;
    const Channels input { v3test::whiteNoise (length, 21), v3test::sine (length, 0.031, 1.0) };
    auto splitter = makeSplitter (2);
    // 700 is not a multiple of the hop of 512, so input has to be kept over between calls.
    const auto bands = psolatest::runSplitter (*splitter, input, 700);
    ASSERT_EQ (bands.first[0].size(), static_cast<size_t> (length - length % hop));

    for (size_t c = 0; c < input.size(); ++c)
    {
        std::vector<float> sum (bands.first[c].size());
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] = bands.first[c][i] + bands.second[c][i];
        // The bands run one hop behind the input, so the comparison covers one hop less than the
        // output. 100 dB means an error of about 1/100000 of the signal.
        const double snr = v3test::snrDb (input[c], sum, 0, sum.size() - hop, hop);
        EXPECT_GT (snr, 100.0) << "channel " << c;
        RecordProperty ("snrDb" + std::to_string (c), std::to_string (snr));
    }
}

TEST (CFFTSplitTest, ALowToneStaysOutOfTheHighBand)
{
    const int length = 40 * hop;
    auto splitter = makeSplitter (1);
    // A bin is 44100 / 1024 = 43.07 Hz wide, which puts 500 Hz near bin 11.6, below even the split
    // of 15 that silence gives.
    const auto bands = psolatest::runSplitter (*splitter, { v3test::sine (length, 500.0 / rate, 1.0) }, hop);
    const auto& low = bands.first[0];
    const auto& high = bands.second[0];
    // Levels are taken from the fifth hop on, which leaves out the onset of the tone.
    const double lowLevel = psolatest::rmsDb (low, 4 * hop, low.size());
    const double highLevel = psolatest::rmsDb (high, 4 * hop, high.size());
    EXPECT_GT (lowLevel - highLevel, 40.0) << "low " << lowLevel << " dB, high " << highLevel << " dB";
}

TEST (CFFTSplitTest, AHighToneGoesToTheHighBand)
{
    const int length = 40 * hop;
    auto splitter = makeSplitter (1);
    // 8000 Hz lies near bin 186, far above the cutoff bin 46.
    const auto bands = psolatest::runSplitter (*splitter, { v3test::sine (length, 8000.0 / rate, 1.0) }, hop);
    const double lowLevel = psolatest::rmsDb (bands.first[0], 4 * hop, bands.first[0].size());
    const double highLevel = psolatest::rmsDb (bands.second[0], 4 * hop, bands.second[0].size());
    EXPECT_GT (highLevel - lowLevel, 40.0);
}

TEST (CFFTSplitTest, SilenceSplitsAtBinFifteenOfCutoffFortySix)
{
    auto splitter = makeSplitter (2);
    // 2000 Hz / 43.07 Hz = 46.4, which gives bin 46.
    EXPECT_EQ (splitter->getCutoffBin(), 46);
    // The split starts at the cutoff and moves only once frames have been processed.
    EXPECT_EQ (splitter->getSplitBin (1), 46.0f); // before any frame
    psolatest::runSplitter (*splitter, { std::vector<float> (4 * hop, 0.0f), std::vector<float> (4 * hop, 0.0f) }, hop);
    EXPECT_EQ (splitter->getSplitBin (0), 15.0f);
    EXPECT_EQ (splitter->getSplitBin (1), 15.0f);
}

TEST (CFFTSplitTest, TheSplitNeverExceedsTheCutoff)
{
    auto splitter = makeSplitter (1);
    // 15000 Hz lies near bin 348, so all the energy is above the cutoff and the split is pushed
    // against its limit.
    psolatest::runSplitter (*splitter, { v3test::sine (8 * hop, 15000.0 / rate, 1.0) }, hop);
    EXPECT_EQ (splitter->getSplitBin (0), 46.0f);
    splitter->setCutoff (100000.0f);
    // 100000 Hz would be bin 2321; the cutoff stops at bin 512, half the sample rate.
    EXPECT_EQ (splitter->getCutoffBin(), fftLength / 2);
}

struct OrderCase
{
    int requested;
    int expected;
};

class CFFTSplitOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P (CFFTSplitOrderTest, ClampsTheEnvelopeOrder)
{
    auto splitter = makeSplitter (1);
    // The accepted range is 16 to a quarter of the frame, 1024 / 4 = 256; a negative request ends
    // at 16 as well.
    splitter->setEnvelopeOrder (GetParam().requested);
    EXPECT_EQ (splitter->getEnvelopeOrder(), GetParam().expected);
}

// 85 is what the Pro engine passes for formant 1.5 at the default order: int(128 / 1.5).
INSTANTIATE_TEST_SUITE_P (Orders, CFFTSplitOrderTest,
                          ::testing::Values (OrderCase { 8, 16 }, OrderCase { 10000, 256 }, OrderCase { 85, 85 },
                                             OrderCase { -4, 16 }));

TEST (CFFTSplitTest, StartsWithTheDefaultOrderOrAQuarterOfASmallFrame)
{
    // A quarter of 1024 is 256, so the default of 128 fits. A quarter of 256 is only 64, and that
    // smaller value is used.
    EXPECT_EQ (makeSplitter (1)->getEnvelopeOrder(), 128);
    CFFTSplit* small = nullptr;
    ASSERT_EQ (createBandSplitter (&small, rate, 1, 2000.0f, 256, 0), DspStatus::ok);
    EXPECT_EQ (small->getEnvelopeOrder(), 64);
    delete small;
}

TEST (CFFTSplitTest, ProcessAllocatesNothing)
{
    auto splitter = makeSplitter (2);
    // Set before the counters start, so only the processing with this factor is measured and not
    // the setter.
    splitter->setFormantFactor (1.3f);
    const Channels input { v3test::whiteNoise (8 * hop, 1), v3test::whiteNoise (8 * hop, 2) };
    std::vector<std::vector<float>> out (4, std::vector<float> (8 * hop));
    float* in[] = { const_cast<float*> (input[0].data()), const_cast<float*> (input[1].data()) };
    float* low[] = { out[0].data(), out[1].data() };
    float* high[] = { out[2].data(), out[3].data() };
    vendril::test::ScopedAllocationCount heap;
    vendril::test::ScopedDspMemory dsp;
    EXPECT_EQ (splitter->process (in, low, high, 8 * hop, 0.0f), 8 * hop);
    // With no new input, a further call still delivers one hop: the half frame by which the bands
    // lag. A null input is accepted because no frames are read.
    EXPECT_EQ (splitter->process (nullptr, low, high, 0, 0.0f), hop);
    EXPECT_EQ (heap.count(), 0);
    EXPECT_EQ (dsp.requests(), 0);
}

TEST (CFFTSplitTest, RefusesInputBeyondItsCapacity)
{
    CFFTSplit* created = nullptr;
    ASSERT_EQ (createBandSplitter (&created, rate, 1, 2000.0f, fftLength, 2 * fftLength), DspStatus::ok);
    std::unique_ptr<CFFTSplit> splitter (created);
    std::vector<float> big (2 * fftLength, 0.1f), out (2 * fftLength);
    float* in[] = { big.data() };
    float* outs[] = { out.data() };
    // The limit is the capacity less one hop, 2048 - 512 = 1536. 1537 frames are refused, and
    // exactly 1536 are taken below and give 3 hops.
    EXPECT_EQ (splitter->process (in, outs, outs, 2 * fftLength - hop + 1, 0.0f), DspStatus::badArgument);
    // The low and high bands share one buffer here, which is enough because only the return values
    // are checked.
    EXPECT_EQ (splitter->process (in, outs, outs, -1, 0.0f), DspStatus::badArgument);
    EXPECT_EQ (splitter->process (in, outs, outs, 2 * fftLength - hop, 0.0f), 3 * hop);
}

struct FactoryCase
{
    int rate;
    int channels;
    int fftLength;
    int capacity;
    int status;
};

class CFFTSplitFactoryTest : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P (CFFTSplitFactoryTest, ChecksItsArguments)
{
    const FactoryCase c = GetParam();
    CFFTSplit* created = nullptr;
    EXPECT_EQ (createBandSplitter (&created, c.rate, c.channels, 2000.0f, c.fftLength, c.capacity), c.status);
    // The pointer is set exactly when the status is ok, so the delete below acts on an object or
    // harmlessly on null.
    EXPECT_EQ (created == nullptr, c.status != DspStatus::ok);
    delete created;
}

// The cases mark the edges: 8000 Hz is accepted and 7999 is not, and 48 channels pass while 49
// fail. A frame of 1000 is no power of two, and 8 is one but too short. A capacity equal to the
// frame length is refused, while 0 is allowed.
INSTANTIATE_TEST_SUITE_P (Arguments, CFFTSplitFactoryTest,
                          ::testing::Values (FactoryCase { 7999, 1, 1024, 0, DspStatus::badSampleRate },
                                             FactoryCase { 8000, 1, 1024, 0, DspStatus::ok },
                                             FactoryCase { 44100, 0, 1024, 0, DspStatus::badChannelCount },
                                             FactoryCase { 44100, 49, 1024, 0, DspStatus::badChannelCount },
                                             FactoryCase { 44100, 48, 1024, 0, DspStatus::ok },
                                             FactoryCase { 44100, 1, 1000, 0, DspStatus::badArgument },
                                             FactoryCase { 44100, 1, 8, 0, DspStatus::badArgument },
                                             FactoryCase { 44100, 1, 1024, 1024, DspStatus::badArgument },
                                             FactoryCase { 44100, 1, 1024, -1, DspStatus::badArgument }));
} // namespace
