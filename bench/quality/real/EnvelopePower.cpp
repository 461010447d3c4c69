#include "bench/quality/real/EnvelopePower.h"

#include "bench/quality/real/FftwOwners.h"
#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace vendril::quality
{
EnvelopePower::EnvelopePower (double rate)
    : sampleRate (rate)
{
}

namespace
{
/** The band's weight at `hz`: raised-cosine edges from half the low edge up to it and over the top
    10 % below the high edge. */
double bandWeight (double hz, FrequencyBand band)
{
    const double lowStart = 0.5 * band.lowHz, highStart = 0.9 * band.highHz;
    if (hz < lowStart || hz > band.highHz)
        return 0.0;
    if (hz < band.lowHz)
        return 0.5 - 0.5 * std::cos (pi<double> * (hz - lowStart) / (band.lowHz - lowStart));
    if (hz > highStart)
        return 0.5 + 0.5 * std::cos (pi<double> * (hz - highStart) / (band.highHz - highStart));
    return 1.0;
}
} // namespace

double EnvelopePower::meanOfEnd (const std::vector<double>& samples, long length, FrequencyBand band, double stretch) const
{
    return mean (samples, static_cast<long> (samples.size()) - length, length, band, marginSeconds * std::max (1.0, stretch));
}

double EnvelopePower::mean (const std::vector<double>& samples, long from, long length, FrequencyBand band, double marginLength) const
{
    const long total = static_cast<long> (samples.size());
    const long margin = std::lround (marginLength * sampleRate);
    const long first = std::clamp (from - margin, 0L, total), last = std::clamp (from + length + margin, 0L, total);
    const long count = last - first;
    if (length <= 0 || count <= 0)
        return 0.0;

    // The segment, then its mirror image: a periodic signal without a jump at either end.
    const auto size = static_cast<int> (2 * count);
    std::unique_ptr<fftw_complex, FftwFree> data (fftw_alloc_complex (static_cast<size_t> (size)));
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> forward (fftw_plan_dft_1d (size, data.get(), data.get(), FFTW_FORWARD, FFTW_ESTIMATE));
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> backward (fftw_plan_dft_1d (size, data.get(), data.get(), FFTW_BACKWARD, FFTW_ESTIMATE));
    if (data == nullptr || forward == nullptr || backward == nullptr)
        throw std::runtime_error ("FFTW could not plan a transform");
    const long rise = std::max (0L, from - first);
    for (long i = 0; i < count; ++i)
    {
        const double fade = i < rise ? 0.5 - 0.5 * std::cos (pi<double> * (static_cast<double> (i) + 0.5) / static_cast<double> (rise)) : 1.0;
        const double value = fade * samples[static_cast<size_t> (first + i)];
        data.get()[i][0] = data.get()[size - 1 - i][0] = value;
        data.get()[i][1] = data.get()[size - 1 - i][1] = 0.0;
    }

    // The analytic signal: positive frequencies doubled, negative ones removed, and the band's
    // outside too.
    fftw_execute (forward.get());
    for (int k = 0; k < size; ++k)
    {
        const double hz = static_cast<double> (k) * sampleRate / static_cast<double> (size);
        const double gain = k > size / 2 ? 0.0 : bandWeight (hz, band) * (k == 0 || k == size / 2 ? 1.0 : 2.0);
        data.get()[k][0] *= gain;
        data.get()[k][1] *= gain;
    }
    fftw_execute (backward.get());

    double sum = 0.0;
    const double scale = 1.0 / static_cast<double> (size);
    for (long i = std::max (from, first); i < std::min (from + length, last); ++i)
    {
        const double re = data.get()[i - first][0] * scale, im = data.get()[i - first][1] * scale;
        sum += re * re + im * im;
    }
    // |z|^2 of a sine is its peak squared, twice its mean power.
    return 0.5 * sum / static_cast<double> (length);
}
} // namespace vendril::quality
