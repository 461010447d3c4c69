/*
 * Estimates the pitch, voicing, sharpness and level of one frame of samples. The windowed frame's
 * magnitude spectrum is thinned to its peaks and autocorrelated over frequency, so that a lag is
 * the spacing of the partials and reads as a fundamental's bin. A harmonic product over that curve
 * picks the bin, and a harmonic sum offers a candidate for undoing octave jumps. The correlation
 * buffer holds in turn the peaks, their autocorrelation and the blended curve, so the steps in
 * analyse must keep their order. History carries over between calls, so frames must arrive in
 * sequence, with a reset before a new signal.
 */
#include "dsp/stretch/psola/CPTAnalysisNew.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchObjectFactory.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float tiny = 1e-25f; // floor of spectra and of the maxima they are divided by
constexpr float silentSquare = 1e-24f; // a sample whose square lies below counts as this
constexpr int peakNeighbours = 4; // bins kept on either side of a low-frequency peak
constexpr float productFloor = 0.15f; // added to each factor of the harmonic product
constexpr int maxSumHarmonics = 9;
constexpr int sharpnessRadius = 18;
constexpr float minVoicedPowerForHarmonicity = 1e-7f;
constexpr int parabolaSteps = 60; // M[a - 1], M[a], M[a + 1] sit at steps 0, 30 and 60

// The first of equal values wins, which here is the lowest bin. A range without values above its
// first returns begin.
int firstLargest (const float* values, int begin, int end)
{
    int best = begin;
    for (int i = begin + 1; i < end; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

// Index 0 is skipped so that DC, or lag 0 of the autocorrelation, does not set the scale. Starting
// from tiny keeps the callers' divisions finite in silence.
float largestFrom1 (const float* values, int end)
{
    float largest = tiny;
    for (int i = 1; i < end; ++i)
        largest = std::max (largest, values[i]);
    return largest;
}
} // namespace

// For 8192 points at 48 kHz the limits are lowLimitBin 6, peakRegionEnd 34, octaveCheckBin 44,
// harmonicSumStart 28 and harmonicSumEnd 682. octaveCheckBin and harmonicSumStart follow the FFT
// size only, so their frequencies move with the sample rate.
CPTAnalysisNew::CPTAnalysisNew (int sampleRate, int fftSize, int frameSize)
    : rate (sampleRate),
      fftLength (fftSize),
      frameLength (frameSize),
      halfLength (fftSize / 2),
      lowLimitBin (std::max (6, static_cast<int> (static_cast<double> (fftSize) * 25.0 / sampleRate))),
      peakRegionEnd (static_cast<int> (static_cast<double> (fftSize) * 200.0 / sampleRate)),
      octaveCheckBin (fftSize * 44 / 8192),
      harmonicSumStart (fftSize * 28 / 8192),
      harmonicSumEnd (static_cast<int> (static_cast<double> (fftSize) * 4000.0 / sampleRate)),
      window (static_cast<size_t> (frameSize)),
      time (static_cast<size_t> (fftSize)),
      magnitude (static_cast<size_t> (fftSize / 2)),
      correlation (static_cast<size_t> (fftSize)),
      product (static_cast<size_t> (fftSize / 2)),
      harmonicSum (static_cast<size_t> (fftSize / 2))
{
    // At least 1, so that a frame of one sample does not divide by zero.
    const double denominator = std::max (1, frameSize - 1);
    for (int j = 0; j < frameSize; ++j)
        window[static_cast<size_t> (j)] = static_cast<float> ((1.0 - std::cos (twoPi<double> * j / denominator)) / 2.0);
    fft.init (fftSize);
}

void CPTAnalysisNew::reset()
{
    // The history arrays need no clearing, because entries are read only below historyCount.
    historyCount = 0;
    previousLevel = 0;
    previousEstimateHz = 0;
    previousCorrected = false;
}

void CPTAnalysisNew::buildPeakSpectrum()
{
    float* p = correlation.data();
    const float* m = magnitude.data();
    // Only the lower half gets data. The zeros above it keep the circular autocorrelation from
    // wrapping for lags below halfLength.
    std::fill (correlation.begin(), correlation.end(), 0.0f);
    std::fill (p, p + lowLimitBin, tiny);
    // Below 200 Hz only local maxima and their neighbours survive, so that the autocorrelation
    // sees the low partials without the leakage between them.
    for (int k = lowLimitBin; k < peakRegionEnd; ++k)
        if (m[k] > m[k - 1] && m[k] >= m[k + 1])
            for (int j = std::max (lowLimitBin, k - peakNeighbours); j <= k + peakNeighbours; ++j)
                p[j] = m[j];
    // Starts peakNeighbours bins early, at bin 30 instead of 34 in the 48 kHz example, so the bins
    // just below the border are kept with or without a peak.
    std::copy (m + peakRegionEnd - peakNeighbours, m + halfLength, p + peakRegionEnd - peakNeighbours);
}

// The power spectrum's inverse transform is the autocorrelation. Partials at bins 40, 80 and 120
// put a peak at lag 40, the fundamental's bin, even when the partial at 40 itself is weak.
void CPTAnalysisNew::autocorrelatePeaks()
{
    float* c = correlation.data();
    fft.forward (c, c);
    // The first two values are separate real terms, not a complex pair, so each is squared alone.
    c[0] *= c[0];
    c[1] *= c[1];
    for (int k = 2; k < fftLength; k += 2)
    {
        c[k] = c[k] * c[k] + c[k + 1] * c[k + 1];
        c[k + 1] = 0.0f;
    }
    fft.inverse (c, c);
}

// Finds the first dip after lag 0. The slope down from lag 0 is large for every signal and would
// otherwise win the search; analyse clears everything before the bin returned.
int CPTAnalysisNew::lowestBin() const
{
    const float* a = correlation.data();
    const int end = std::min (1024, halfLength - 1);
    for (int k = 1; k < end; ++k)
        if (a[k] < a[k - 1] && a[k] <= a[k + 1])
            return std::max (k, lowLimitBin);
    return lowLimitBin;
}

void CPTAnalysisNew::harmonicProduct()
{
    const float* a = correlation.data();
    for (int m = 0; m < halfLength; ++m)
    {
        // The floor makes a missing harmonic weaken a bin without erasing it: a bin of 1 scores
        // 1.15 * 1.15 / 3 = 0.44 with both harmonics at 1, and 0.0075 with neither.
        const float second = 2 * m < halfLength ? a[2 * m] + productFloor : productFloor;
        const float third = 3 * m < halfLength ? a[3 * m] + productFloor : productFloor;
        product[static_cast<size_t> (m)] = 2.0f * a[m] * (second / 2.0f) * (third / 3.0f);
    }
}

int CPTAnalysisNew::harmonicSumCandidate()
{
    const float* a = correlation.data();
    const int end = std::min (harmonicSumEnd + 1, halfLength);
    for (int i = harmonicSumStart; i < end; ++i)
    {
        // Keeps h * i inside the buffer. Multiples from halfLength on read zeros but still count
        // in the average, which lowers high candidates.
        const int count = std::min (maxSumHarmonics, (fftLength - 1) / i);
        float sum = 0.0f;
        for (int h = 1; h <= count; ++h)
            sum += a[h * i] * 31.0f / (30.0f + static_cast<float> (h));
        // Penalises a candidate that is itself a multiple of a lower peak: with a fundamental at
        // bin 40, candidate 80 loses a quarter of a[40].
        sum -= 0.25f * a[i / 2] + 0.1f * a[2 * i / 3] + 0.1f * a[i / 3];
        harmonicSum[static_cast<size_t> (i)] = sum / static_cast<float> (count);
    }
    return firstLargest (harmonicSum.data(), harmonicSumStart, end);
}

// Lower means sharper. The result is the peak's width at a quarter of its height, relative to
// max(a / 8, 18) bins, plus up to 2 when the peak barely stands out from its surroundings. At a =
// 100 with edges at 97 and 104 and a peak at least twice the mean, it is 7 / 18 = 0.39.
float CPTAnalysisNew::sharpnessAt (int a) const
{
    const float* h = product.data();
    const float quarter = h[a] / 4.0f;
    int left = a;
    while (left > 0 && h[left] >= quarter)
        --left;
    int right = a;
    while (right < halfLength - 1 && h[right] >= quarter)
        ++right;
    // The geometric mean as the exponential of the mean logarithm: a product of tens of small
    // values underflows in float.
    const int first = std::max (a - sharpnessRadius, 1);
    const int last = std::min (a + sharpnessRadius, halfLength) - 1;
    double logSum = 0.0;
    for (int j = first; j <= last; ++j)
        logSum += std::log (static_cast<double> (std::max (h[j], tiny)));
    const double mean = std::exp (logSum / (last - first + 1));
    const double g = static_cast<double> (std::max (h[a], tiny)) / mean;
    const float width = static_cast<float> (right - left) / std::max (static_cast<float> (a) / 8.0f, 18.0f);
    return width + 2.0f - static_cast<float> (std::min (g, 2.0));
}

// Mean magnitude at the multiples of a below bin 2048, over the mean from a upwards. a must be at
// least 1, or the loop would not advance. The 0 for high bins becomes minus infinity in the
// caller's logarithm and so counts as unvoiced.
float CPTAnalysisNew::harmonicity (int a) const
{
    if (a >= 2048)
        return 0.0f;
    const float* m = magnitude.data();
    double atHarmonics = 0.0;
    int harmonics = 0;
    for (int k = a; k < 2048 && k < halfLength; k += a, ++harmonics)
        atHarmonics += m[k];
    double all = 0.0;
    for (int k = a; k < halfLength; ++k)
        all += m[k];
    all /= halfLength - a;
    return all > 0.0 ? static_cast<float> ((atHarmonics / harmonics) / all) : 1.0f;
}

float CPTAnalysisNew::refinedBin (int a) const
{
    // Walks the parabola through the three magnitudes until it stops rising; r = 0 when it rises
    // over the whole range.
    const float* m = magnitude.data();
    // a comes from the harmonic product, so it need not be the largest of the three. For 0.5, 1
    // and 0.7 the walk stops at step 34 and returns a + 0.133.
    const float y0 = m[a - 1], y1 = m[a], y2 = a + 1 < halfLength ? m[a + 1] : 0.0f;
    const auto parabola = [=] (float t) {
        return y1 + 0.5f * (y2 - y0) * t + 0.5f * (y2 + y0 - 2.0f * y1) * t * t;
    };
    for (int s = 1; s <= parabolaSteps; ++s)
        if (! (parabola (static_cast<float> (s - 30) / 30.0f) > parabola (static_cast<float> (s - 31) / 30.0f)))
            return static_cast<float> (a - 1) + static_cast<float> (s - 1) / 30.0f;
    return static_cast<float> (a - 1);
}

void CPTAnalysisNew::analyse (const float* frame, PitchTrackResult* result)
{
    double power = 0.0;
    for (int j = 0; j < frameLength; ++j)
    {
        const float square = frame[j] * frame[j];
        // The floor keeps the level above zero in digital silence.
        power += square > silentSquare ? square : silentSquare;
    }
    const float levelSquare = static_cast<float> (power / frameLength);
    const float level = std::sqrt (levelSquare);
    result->level = level;
    // Relative to the new level: a rise from 0.1 to 0.4 gives 0.75, the fall back gives -3, and
    // the first frame after a reset gives about 1.
    result->levelChange = (level - previousLevel) / (level + 1e-32f);
    previousLevel = level;

    for (int j = 0; j < frameLength; ++j)
        time[static_cast<size_t> (j)] = frame[j] * window[static_cast<size_t> (j)];
    std::fill (time.begin() + frameLength, time.end(), 0.0f);
    fft.forward (time.data(), time.data());
    magnitude[0] = std::fabs (time[0]);
    for (int k = 1; k < halfLength; ++k)
        magnitude[static_cast<size_t> (k)] = std::hypot (time[static_cast<size_t> (2 * k)], time[static_cast<size_t> (2 * k + 1)]);

    buildPeakSpectrum();
    autocorrelatePeaks();

    float* a = correlation.data();
    const float magnitudeScale = 1.0f / largestFrom1 (magnitude.data(), halfLength);
    const float correlationScale = 1.0f / largestFrom1 (a, fftLength);
    for (int k = 0; k < halfLength; ++k)
    {
        magnitude[static_cast<size_t> (k)] *= magnitudeScale;
        // The share of the plain spectrum favours lags where a partial really lies over those that
        // are only a spacing.
        a[k] = 0.25f * magnitude[static_cast<size_t> (k)] + a[k] * correlationScale;
    }
    const int lowest = lowestBin();
    std::fill (a, a + lowest, 0.0f);
    // The harmonic sum reads multiples up to the end of the buffer, where the autocorrelation's
    // mirror image would otherwise count as harmonics.
    std::fill (a + halfLength, a + fftLength, 0.0f);

    harmonicProduct();
    int estimate = firstLargest (product.data(), 0, halfLength);
    const int octaveDown = harmonicSumCandidate();

    bool corrected = false;
    if (historyCount >= 2)
    {
        const float p = historyHz[0], q = historyHz[1];
        // 0.9 * (p + q) is 1.8 times the mean of the last two voiced pitches. After two frames at
        // 300 Hz, an estimate above 540 Hz counts as an octave jump and gives way to octaveDown if
        // twice that bin lies within 30 % of it. Once corrected, the next frame skips the jump
        // test.
        if ((binToHz (static_cast<float> (estimate)) > 0.9f * (p + q) || previousCorrected) && octaveDown > octaveCheckBin
            && std::abs (estimate - 2 * octaveDown) <= 0.3f * static_cast<float> (estimate))
        {
            estimate = octaveDown;
            corrected = true;
        }
    }
    previousCorrected = corrected;

    const float sharpness = sharpnessAt (estimate);
    result->sharpness = sharpness;

    const float estimateHz = binToHz (static_cast<float> (estimate));
    const float previousHz = historyCount > 0 ? historyHz[0] : 0.0f;
    // For 200 Hz this accepts 150 to 266 Hz. A previous value of 0 matches no positive estimate.
    const auto near = [estimateHz] (float hz) { return estimateHz >= 0.75f * hz && estimateHz <= 1.33f * hz; };
    // The voicing is measured for a sharp estimate, the first one, one that continues the voiced
    // history, and one that continues the previous frame's estimate. Without the last, a blunt
    // estimate (a pure tone's harmonic product is blunt) far from a stale history (the first frames
    // of a tone, half zeros, may settle on another bin) stayed unvoiced, kept the stale bin and
    // never shifted the history: the track locked there for good.
    float t = 1.0f;
    if (estimate >= 1 && (sharpness <= 1.0f || historyCount == 0 || near (previousHz) || near (previousEstimateHz))
        && levelSquare > minVoicedPowerForHarmonicity)
        t = harmonicity (estimate);
    previousEstimateHz = estimateHz;
    // When the measurement is skipped, t = 1 gives 0 dB. That is unvoiced below 160 Hz, but from
    // 160 Hz on the estimate still enters the history, with a voicing of 0.
    const float voicing = 10.0f * std::log10 (t);

    const bool unvoiced = (voicing < 3.5f && estimateHz < 160.0f) || (voicing < 0.0f && estimateHz >= 160.0f);
    if (unvoiced)
    {
        // Unvoiced frames leave the history alone and still report a frequency: after 200 Hz, an
        // estimate of 250 Hz is more than 40 Hz away and is replaced by the last voiced bin. The
        // sharpness stays that of the replaced estimate.
        if (historyCount > 0 && std::fabs (estimateHz - previousHz) > 0.2f * previousHz)
            estimate = historyBin[0];
        result->voicing = 0.0f;
    }
    else
    {
        // Newest first; copying backwards is needed because the ranges overlap.
        std::copy_backward (historyHz, historyHz + historyLength - 1, historyHz + historyLength);
        std::copy_backward (historyBin, historyBin + historyLength - 1, historyBin + historyLength);
        historyHz[0] = estimateHz;
        historyBin[0] = estimate;
        historyCount = std::min (historyCount + 1, historyLength);
        result->voicing = voicing;
    }
    // refinedBin reads the bin below, so bin 0, the result for a silent spectrum without history,
    // reports 0 Hz instead.
    result->frequency = estimate >= 1 ? binToHz (refinedBin (estimate)) : 0.0f;
}

int createPtAnalysis (CPTAnalysisNew** out, int rate, int fftLength, int frameLength)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    // A power of two has a single bit set, so the AND with the value below it is 0.
    if (rate < 1 || fftLength < 1024 || (fftLength & (fftLength - 1)) != 0 || frameLength < 1 || frameLength > fftLength)
        return DspStatus::badArgument;
    const int status = constructStretchObject<CPTAnalysisNew> (out, rate, fftLength, frameLength);
    if (status == DspStatus::ok && ! (*out)->isReady())
    {
        // An object that was built but is not ready is destroyed here, so the caller gets either a
        // usable analysis, which it then owns, or null.
        delete *out;
        *out = nullptr;
        return DspStatus::outOfMemory;
    }
    return status;
}
