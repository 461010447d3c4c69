/*
 * Runs findPeaks on a synthetic spectrum and checks its two results: the ascending list of peak
 * bins and the map that gives each bin its governing peak. PeakFrame owns both the input arrays
 * and the output buffers; frame() lends the inputs as pointers, and pick() overwrites the outputs
 * and returns the peak count. Only the first count entries of the list belong to a result, so the
 * tests pass that count on to isPeak.
 */
#include "dsp/stretch/vocoder/SpectralPeakPicker.h"

#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int fftLength = 4096;
constexpr int bins = fftLength / 2;
constexpr int hop = 512;

// A frame of two partials on a noise floor: the bins of each partial's lobe all estimate its
// frequency, floor bins alternately estimate themselves and their upper neighbour (so the floor
// has candidates everywhere, as real spectra do).
class PeakFrame
{
public:
    PeakFrame()
    {
        for (int bin = 0; bin < bins; ++bin)
            setBin (bin, bin % 2 == 0 ? bin : bin + 1, 0.001f + 0.0001f * static_cast<float> (bin % 7));
        // The partials come after the floor because they overwrite it. They cover 41 bins each,
        // 280 to 320 and 681 to 721, and fall to a third of their level at the edges, still far
        // above the floor's 0.0016 at most.
        addPartial (300, 1.0f);
        addPartial (701, 0.8f);
    }

    void addPartial (int centre, float level)
    {
        for (int bin = centre - 20; bin <= centre + 20; ++bin)
            setBin (bin, centre, level / (1.0f + 0.1f * static_cast<float> (std::abs (bin - centre))));
    }

    SpectralPeakPicker::Frame frame (const HrbTransientState_t* previousState = nullptr) const
    {
        SpectralPeakPicker::Frame f;
        f.phaseAdvance = advance.data();
        f.magnitude = magnitude.data();
        f.fftSize = fftLength;
        f.binCount = bins;
        f.analysisHop = hop;
        f.previousState = previousState;
        return f;
    }

    int pick (const HrbTransientState_t* previousState = nullptr)
    {
        return SpectralPeakPicker::findPeaks (frame (previousState), regionMap.data(), candidates.data(), peaks.data());
    }

    // Searching past count would find leftovers of an earlier pick, or the zeros the list starts
    // with, which would pass for bin 0.
    bool isPeak (int bin, int count) const { return std::find (peaks.begin(), peaks.begin() + count, bin) != peaks.begin() + count; }

    std::vector<int> regionMap = std::vector<int> (bins), candidates = std::vector<int> (bins), peaks = std::vector<int> (bins);

private:
    void setBin (int bin, int estimate, float level)
    {
        // The advance is the full phase over one hop, not wrapped: a hop is an eighth of the
        // transform, so an estimate of bin 300 gives 37.5 turns, about 235.6 radians.
        advance[static_cast<size_t> (bin)] = static_cast<float> (twoPi<double> * hop * estimate / fftLength);
        magnitude[static_cast<size_t> (bin)] = level;
    }

    std::vector<float> advance = std::vector<float> (bins);
    std::vector<float> magnitude = std::vector<float> (bins);
};
} // namespace

TEST (SpectralPeakPicker, PartialsGovernTheirLobes)
{
    PeakFrame frame;
    const int count = frame.pick();
    ASSERT_GT (count, 2);
    EXPECT_TRUE (frame.isPeak (300, count));
    EXPECT_TRUE (frame.isPeak (701, count));
    for (int bin = 285; bin <= 315; ++bin)
        EXPECT_EQ (frame.regionMap[static_cast<size_t> (bin)], 300) << "bin " << bin;
    for (int bin = 690; bin <= 710; ++bin)
        EXPECT_EQ (frame.regionMap[static_cast<size_t> (bin)], 701) << "bin " << bin;
}

TEST (SpectralPeakPicker, PeakListAscendsFromTheLowBinsToTheTopBin)
{
    PeakFrame frame;
    const int count = frame.pick();
    // With 4096 points this covers bins 1 to 15: each must be listed as a peak, and bin 0 must not
    // lead the list.
    for (int bin = 1; bin < fftLength / 256; ++bin)
        EXPECT_EQ (frame.peaks[static_cast<size_t> (bin - 1)], bin);
    EXPECT_EQ (frame.peaks[static_cast<size_t> (count - 1)], bins - 1);
    EXPECT_TRUE (std::is_sorted (frame.peaks.begin(), frame.peaks.begin() + count));
    for (int bin = 0; bin < bins; ++bin)
        EXPECT_TRUE (frame.isPeak (frame.regionMap[static_cast<size_t> (bin)], count)) << "bin " << bin;
}

TEST (SpectralPeakPicker, OnsetAndProtectedRegionsStayPeaks)
{
    // Bin 1001 is no crossing and lies below its neighbouring candidates: only its region's
    // state of the previous frame keeps it.
    for (const auto state : { HrbTransientState_t::onset, HrbTransientState_t::protect })
    {
        PeakFrame frame;
        // pick runs while the argument is evaluated, so isPeak searches the list just written. Bin
        // 1001 has a level of 0.001 against 0.0016 and 0.0011 at its neighbours.
        EXPECT_FALSE (frame.isPeak (1001, frame.pick()));
        std::vector<HrbTransientState_t> previous (bins, HrbTransientState_t::steady);
        previous[1001] = state;
        EXPECT_TRUE (frame.isPeak (1001, frame.pick (previous.data())));
    }
    PeakFrame frame;
    std::vector<HrbTransientState_t> previous (bins, HrbTransientState_t::hold);
    previous[1001] = HrbTransientState_t::hold;
    EXPECT_FALSE (frame.isPeak (1001, frame.pick (previous.data())));
}

TEST (SpectralPeakPicker, EveryBinIsAPeakInTransientMode)
{
    std::vector<int> regionMap (bins), peaks (bins);
    EXPECT_EQ (SpectralPeakPicker::everyBinIsAPeak (1500, regionMap.data(), peaks.data()), 1500);
    for (int bin = 0; bin < 1500; ++bin)
    {
        EXPECT_EQ (peaks[static_cast<size_t> (bin)], bin);
        EXPECT_EQ (regionMap[static_cast<size_t> (bin)], bin);
    }
}

TEST (SpectralPeakPicker, UpperBinLimitsThePeaks)
{
    PeakFrame frame;
    auto limited = frame.frame();
    // Only the count shrinks, the arrays keep their full size: the top peak moves from 2047 to
    // 511, and the partial at 701 is out of range.
    limited.binCount = 512;
    const int count = SpectralPeakPicker::findPeaks (limited, frame.regionMap.data(), frame.candidates.data(), frame.peaks.data());
    EXPECT_EQ (frame.peaks[static_cast<size_t> (count - 1)], 511);
    EXPECT_TRUE (frame.isPeak (300, count));
    // With a single bin there is nothing but DC, and no peak is reported.
    EXPECT_EQ (SpectralPeakPicker::findPeaks ({ limited.phaseAdvance, limited.magnitude, fftLength, 1, hop, nullptr },
                                              frame.regionMap.data(), frame.candidates.data(), frame.peaks.data()),
               0);
}
