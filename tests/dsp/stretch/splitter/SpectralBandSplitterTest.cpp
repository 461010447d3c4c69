#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/splitter/CFFTSplit.h"
#include "dsp/stretch/splitter/CFFTSplitV3.h"
#include "tests/dsp/stretch/support/BandSplitterRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

// The formant warp both splitters apply: a synthetic vowel keeps its harmonics while its formant
// peaks move from F to F / factor.
namespace
{
constexpr int splitterRate = 44100;
constexpr int splitterFftLength = 1024;
const std::vector<double> formants { 800.0, 2400.0 };

struct Vowel
{
    double f0; // splitterRate / f0 samples per period, a whole number
    double width; // standard deviation of each Gaussian resonance in Hz

    int period() const { return static_cast<int> (std::lround (splitterRate / f0)); }
};

// Broad resonances over a low f0, and narrow ones whose steep slopes the flattened spectrum has to
// follow well: an envelope that stays far below the harmonics there tilts the moved formant.
const Vowel vowels[] { { 100.0, 300.0 }, { 105.0, 250.0 } };

double vowelAmplitude (const Vowel& v, double hz)
{
    double a = 0.01;
    for (double f : formants)
        a += std::exp (-(hz - f) * (hz - f) / (2.0 * v.width * v.width));
    return a;
}

std::vector<float> vowel (const Vowel& v, int n)
{
    std::vector<float> y (static_cast<size_t> (n), 0.0f);
    for (int h = 1; h * v.f0 < 8000.0; ++h)
    {
        const double a = 0.05 * vowelAmplitude (v, h * v.f0);
        for (int i = 0; i < n; ++i)
            y[static_cast<size_t> (i)] += static_cast<float> (a * std::cos (twoPi<double> * h * v.f0 * i / splitterRate + 0.7 * h * h));
    }
    return y;
}

// Amplitude of the component at `hz` over whole periods of y[from .. from + periods x period).
double amplitudeAt (const Vowel& v, const std::vector<float>& y, size_t from, int periods, double hz)
{
    std::complex<double> sum = 0.0;
    const int n = periods * v.period();
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (y[from + static_cast<size_t> (i)]) * std::polar (1.0, -twoPi<double> * hz * i / splitterRate);
    return 2.0 * std::abs (sum) / n;
}

// The frequency of the largest harmonic within 600 Hz of `near`, refined by a parabola through
// the log amplitudes of it and its neighbours.
double peakNear (const Vowel& v, const std::vector<double>& harmonics, double near)
{
    int best = 1;
    for (int h = 1; h + 1 < static_cast<int> (harmonics.size()); ++h)
        if (std::fabs (h * v.f0 - near) < 600.0 && harmonics[static_cast<size_t> (h)] > harmonics[static_cast<size_t> (best)])
            best = h;
    const double l = std::log (harmonics[static_cast<size_t> (best - 1)]);
    const double c = std::log (harmonics[static_cast<size_t> (best)]);
    const double r = std::log (harmonics[static_cast<size_t> (best + 1)]);
    return (best + 0.5 * (l - r) / (l - 2.0 * c + r)) * v.f0;
}

struct ProSplitter
{
    static std::unique_ptr<SpectralBandSplitter> make()
    {
        CFFTSplit* created = nullptr;
        EXPECT_EQ (createBandSplitter (&created, splitterRate, 1, 2000.0f, splitterFftLength, 0), DspStatus::ok);
        return std::unique_ptr<SpectralBandSplitter> (created);
    }
    // low + high
    static std::vector<float> combined (const std::pair<psolatest::Channels, psolatest::Channels>& bands)
    {
        std::vector<float> sum = bands.first[0];
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += bands.second[0][i];
        return sum;
    }
};

struct V3Splitter
{
    static std::unique_ptr<SpectralBandSplitter> make()
    {
        CFFTSplitV3* created = nullptr;
        EXPECT_EQ (createBandSplitterV3 (&created, splitterRate, 1, 1500.0f, splitterFftLength, 0), DspStatus::ok);
        return std::unique_ptr<SpectralBandSplitter> (created);
    }
    // the whole signal
    static std::vector<float> combined (const std::pair<psolatest::Channels, psolatest::Channels>& bands)
    {
        return bands.first[0];
    }
};

template <typename Splitter>
class SpectralBandSplitterTest : public ::testing::Test
{
protected:
    // Harmonic amplitudes 0 .. 79 of the vowel after a splitter with the given formant factor.
    std::vector<double> harmonicsAfter (const Vowel& v, float formant)
    {
        auto splitter = Splitter::make();
        splitter->setFormantFactor (formant);
        const int period = v.period();
        const auto output = Splitter::combined (psolatest::runSplitter (*splitter, { vowel (v, 60 * period) }, 512));
        std::vector<double> harmonics (80);
        for (size_t h = 1; h < harmonics.size(); ++h)
            harmonics[h] = amplitudeAt (v, output, static_cast<size_t> (10 * period), 40, static_cast<double> (h) * v.f0);
        total = 0.0;
        for (size_t i = static_cast<size_t> (10 * period); i < static_cast<size_t> (50 * period); ++i)
            total += static_cast<double> (output[i]) * output[i] / (40.0 * period);
        return harmonics;
    }

    double total = 0.0; // mean power of the measured output
};

using Splitters = ::testing::Types<ProSplitter, V3Splitter>;
TYPED_TEST_SUITE (SpectralBandSplitterTest, Splitters);

TYPED_TEST (SpectralBandSplitterTest, FormantPeaksMoveByTheFactorWhileHarmonicsStay)
{
    const double bin = static_cast<double> (splitterRate) / splitterFftLength;
    for (const Vowel& v : vowels)
        for (float factor : { 1.0f, 1.25f, 0.8f })
        {
            const auto harmonics = this->harmonicsAfter (v, factor);
            double harmonicPower = 0.0;
            for (double a : harmonics)
                harmonicPower += a * a / 2.0;
            EXPECT_GT (harmonicPower / this->total, 0.95) << "f0 " << v.f0 << " factor " << factor; // energy stays on the harmonics

            for (double formant : formants)
            {
                const double peak = peakNear (v, harmonics, formant / factor);
                EXPECT_NEAR (peak, formant / factor, bin / 2.0) << "f0 " << v.f0 << " formant " << formant << " factor " << factor;
                this->RecordProperty ("peakErrorHz_" + std::to_string (static_cast<int> (v.f0)) + "_"
                                          + std::to_string (static_cast<int> (formant)) + "_" + std::to_string (factor),
                                      std::to_string (peak - formant / factor));
            }
        }
}
} // namespace
