#include "dsp/stretch/vocoder/transients/V3HeldRegions.h"

#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One frame of input (its centre at half), the V3 analysis window and the magnitudes that its
// held regions would keep.
class HeldRegionsFixture : public ::testing::Test
{
public:
    static constexpr int frameSize = 4096;
    static constexpr int half = frameSize / 2;
    static constexpr int analysisHop = 512;

protected:
    HeldRegionsFixture()
    {
        regions.init (frameSize);
        windows.init (frameSize);
        windows.update (2.0f, 0.0f);
        fft.init (frameSize);
    }

    // A tone over [from, to) of the frame (samples from its centre), silence elsewhere.
    void tone (int from, int to, float amplitude)
    {
        const auto sine = v3test::sine (frameSize, 440.0, 44100.0, amplitude);
        for (int i = from; i < to; ++i)
            input[static_cast<size_t> (half + i)] = sine[static_cast<size_t> (half + i)];
    }

    // Held magnitudes of a steady frame whose bins carry `level` each.
    void holdLevel (float level) { std::fill (held.begin(), held.end(), level); }

    void choose (int hitStart, bool anyHeld = true, bool hitHere = false, bool stretching = true, bool swelling = false)
    {
        regions.choose (anyHeld, hitHere, input.data(), windows.analysis(), frameSize, frameSize, analysisHop, stretching, hitStart, held.data(),
                        swelling);
    }

    // Energy of the played spectrum over the bins 1 .. F / 2 - 1.
    double playedEnergy()
    {
        regions.analyse (input.data(), windows.analysis(), frameSize, fft);
        const float* spectrum = regions.spectrum();
        double energy = 0.0;
        for (int bin = 1; bin < half; ++bin)
            energy += static_cast<double> (spectrum[2 * bin]) * spectrum[2 * bin] + static_cast<double> (spectrum[2 * bin + 1]) * spectrum[2 * bin + 1];
        return energy;
    }

    // Energy in the same units of the windowed input over [from, to).
    double windowedEnergy (int from, int to) const
    {
        double energy = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double v = static_cast<double> (input[static_cast<size_t> (half + i)]) * windows.analysis()[half + i];
            energy += v * v;
        }
        return energy / (2.0 * frameSize);
    }

    V3HeldRegions regions;
    PhaseVocoderV3Windows windows;
    CFFT fft;
    std::vector<float> input = std::vector<float> (frameSize, 0.0f);
    std::vector<float> held = std::vector<float> (half + 1, 0.0f);
};

struct SilenceCase
{
    float heldLevel; // each bin of the last steady frame
    bool playsInput;
};

class HeldRegionsSilence : public HeldRegionsFixture, public ::testing::WithParamInterface<SilenceCase>
{
};

// A tone already sounding up to the hit: the held regions play it when the last steady frame was
// silent next to it (20 dB or more below) or the tone has swelled over it (10 dB or more per unit
// of window weight), and keep that frame's magnitudes otherwise.
TEST_P (HeldRegionsSilence, PlaysTheInputOnlyWhereItRoseFarOverTheLastSteadyFrame)
{
    tone (-half, 300, 0.1f);
    const double before = windowedEnergy (-half, 300 - V3HeldRegions::cutFade);
    holdLevel (static_cast<float> (std::sqrt (before / (half - 1) * std::pow (10.0, GetParam().heldLevel / 10.0))));
    choose (300);
    EXPECT_EQ (regions.playsInput(), GetParam().playsInput);
}

// Held levels as dB of the input's energy before the hit.
INSTANTIATE_TEST_SUITE_P (HeldLevels, HeldRegionsSilence,
                          ::testing::Values (SilenceCase { -300.0f, true }, SilenceCase { -30.0f, true }, SilenceCase { -15.0f, true },
                                             SilenceCase { -5.0f, false }, SilenceCase { 0.0f, false }));

struct SwellCase
{
    bool stretching;
    int cut; // where the played input ends
};

class HeldRegionsSwell : public HeldRegionsFixture, public ::testing::WithParamInterface<SwellCase>
{
};

// A tone that swelled while the hit approached: the last steady frame held it 15 dB below the
// level it reaches before the hit. The held regions play the input up to the hit, and stretched
// only up to the frame's centre: what lies ahead of it a stretch puts later than the frame plays it.
TEST_P (HeldRegionsSwell, PlaysTheInputUpToTheCut)
{
    const auto& c = GetParam();
    tone (-half, 300, 0.1f);
    holdLevel (static_cast<float> (std::sqrt (windowedEnergy (-half, 300) / (half - 1) * std::pow (10.0, -1.5))));
    choose (300, true, false, c.stretching);
    ASSERT_TRUE (regions.playsInput());
    const double played = playedEnergy();
    EXPECT_GT (played, 0.98 * windowedEnergy (-half, c.cut - V3HeldRegions::cutFade));
    EXPECT_LT (played, 1.02 * windowedEnergy (-half, c.cut));
}

INSTANTIATE_TEST_SUITE_P (Ratios, HeldRegionsSwell, ::testing::Values (SwellCase { true, 0 }, SwellCase { false, 300 }));

// The frames of one approach compare with the last steady frame before it, not with what their
// steady regions have refreshed since; the approach ends at a frame without held regions or with
// onset regions (the hit has arrived).
TEST_F (HeldRegionsFixture, DecidesAgainstTheLastSteadyFrameBeforeTheApproach)
{
    tone (-half, 300, 0.1f);
    for (const bool endsWithOnset : { false, true })
    {
        holdLevel (0.0f);
        choose (300);
        ASSERT_TRUE (regions.playsInput());
        holdLevel (1.0f);
        choose (300);
        EXPECT_TRUE (regions.playsInput());
        choose (0, endsWithOnset, endsWithOnset);
        choose (300);
        EXPECT_FALSE (regions.playsInput()) << (endsWithOnset ? "after an onset" : "after a frame without held regions");
        choose (0, false);
    }
}

class HeldRegionsLevel : public HeldRegionsFixture, public ::testing::WithParamInterface<double>
{
};

// The input decays under the last steady frame: its held magnitudes, `GetParam()` dB over the
// tone the frame holds up to the hit, are scaled down to that tone's level, and never up.
TEST_P (HeldRegionsLevel, HeldMagnitudesPlayNoLouderThanTheInputBeforeTheHit)
{
    const double overInput = GetParam();
    tone (-half, half, 0.1f);
    const double wholeFrame = windowedEnergy (-half, half);
    std::fill (input.begin(), input.end(), 0.0f);
    tone (-half, 300, 0.1f);
    holdLevel (static_cast<float> (std::sqrt (wholeFrame / (half - 1) * std::pow (10.0, overInput / 10.0))));
    choose (300);
    ASSERT_FALSE (regions.playsInput());
    EXPECT_NEAR (20.0 * std::log10 (regions.heldGain()), std::min (-overInput, 0.0), 0.5);
}

INSTANTIATE_TEST_SUITE_P (HeldLevels, HeldRegionsLevel, ::testing::Values (17.0, 6.0, 1.0, 0.0, -6.0));

struct CutCase
{
    int hitStart; // samples from the frame's centre
    int soundFrom; // the input: a faint tone, then a loud one from here to the frame's end
    int cut; // where the played input ends
    bool swelling = false; // the hit is a note swelling out of silence
};

class HeldRegionsCut : public HeldRegionsFixture, public ::testing::WithParamInterface<CutCase>
{
};

// The played spectrum holds the input up to where the hit arrives, or up to the centre when it
// has arrived before it, and never more than one analysis hop ahead of the centre; nothing from
// the cut on. A hit found later than it starts comes through up to the cut (the fourth case). A
// hit found where a faint sound 34 dB under it leaves silence arrives only where it turns loud
// (the fifth and sixth cases). A note swelling out of silence plays a hop past the centre wherever
// it arrives (the last two cases).
TEST_P (HeldRegionsCut, PlaysTheInputUpToTheCut)
{
    const auto& c = GetParam();
    tone (-half, c.soundFrom, 0.01f);
    tone (c.soundFrom, half, 0.5f);
    choose (c.hitStart, true, false, true, c.swelling);
    ASSERT_TRUE (regions.playsInput());
    // The input before the fade is played whole, what follows the cut not at all.
    const double played = playedEnergy();
    EXPECT_GT (played, 0.98 * windowedEnergy (-half, c.cut - V3HeldRegions::cutFade));
    EXPECT_LT (played, 1.02 * windowedEnergy (-half, c.cut));
}

INSTANTIATE_TEST_SUITE_P (Cuts, HeldRegionsCut,
                          ::testing::Values (CutCase { 300, 300, 300 }, CutCase { -500, -500, 0 }, CutCase { 1500, 1500, HeldRegionsFixture::analysisHop },
                                             CutCase { 1500, 300, HeldRegionsFixture::analysisHop }, CutCase { -1000, 300, 300 },
                                             CutCase { -1000, 1500, HeldRegionsFixture::analysisHop },
                                             CutCase { -500, -500, HeldRegionsFixture::analysisHop, true },
                                             CutCase { 300, 300, HeldRegionsFixture::analysisHop, true }));
} // namespace
