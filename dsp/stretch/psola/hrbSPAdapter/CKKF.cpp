/*
 * Cross-correlates two short signals and finds the lag at which they match best. One call to
 * correlate() fills a result array with lag 0 at its middle and stores the two lengths; both peak
 * searches read that array, so correlate() has to run first. findPeak() searches the raw values in
 * a window, while refinePeak() weighs the lags around a given one by the energy of the overlapping
 * samples.
 */
#include "dsp/stretch/psola/hrbSPAdapter/CKKF.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/vector/VectorOps.h"
#include "dsp/vector/fft/ChrbfCcf_If.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace hrbSPAdapter
{
CKKF::~CKKF()
{
    if (correlator != nullptr)
        vectorOps().destroyCrossCorrelation (&correlator);
}

int CKKF::init (int size)
{
    if (size < 4 || correlator != nullptr)
        return DspStatus::badArgument;
    n = size;
    const VectorOpTable& ops = vectorOps();
    if (const int status = ops.createCrossCorrelation (&correlator, n / 2, 0); status != 0)
        return status;
    resultBuffer.resize (1, n);
    values = resultBuffer[0];
    // Two rows of running energy sums, each with a leading zero, hence one entry more than the
    // longest signal.
    energyBuffer.resize (2, n / 2 + 1);
    return DspStatus::ok;
}

void CKKF::correlate (const float* x, const float* y, int lenX, int lenY)
{
    const VectorOpTable& ops = vectorOps();
    const int half = n / 2;
    if (lenX < 1 || lenY < 1 || lenX > half || lenY > half)
    {
        ops.zeroFloats (values, n);
        lengthX = lengthY = 0;
        return;
    }
    lengthX = lenX;
    lengthY = lenY;

    // The correlator writes the lags -(w - 1) .. lenX + lenY - 1 - w with w = min(lenX, lenY);
    // written at `shift` + 1 they put lag 0 at index N/2.
    const int count = lenX + lenY - 1;
    // With n = 16, lenX = 6 and lenY = 4, shift is 4: lags -3 to 5 land on indices 5 to 13, lag 0
    // on index 8, and the rest is zeroed.
    const int shift = half - std::min (lenX, lenY);
    const int lengths[2] = { lenX, lenY };
    correlator->process (values + 1 + shift, x, y, lengths);
    ops.scale (values + 1 + shift, static_cast<float> (n), count);
    ops.zeroFloats (values, 1 + shift);
    ops.zeroFloats (values + 1 + shift + count, n - 1 - shift - count);
}

// x and y must be the signals last passed to correlate(), whose lengths and values are used here.
// After a rejected correlate() the lengths are 0, the lag range is empty and `lag` comes back
// unchanged.
int CKKF::refinePeak (const float* x, const float* y, int lag, int radius, int maxLag)
{
    double* energyX = energyBuffer[0];
    double* energyY = energyBuffer[1];
    energyX[0] = energyY[0] = 0.0;
    for (int m = 0; m < lengthX; ++m)
        energyX[m + 1] = energyX[m] + static_cast<double> (x[m]) * x[m];
    for (int m = 0; m < lengthY; ++m)
        energyY[m + 1] = energyY[m] + static_cast<double> (y[m]) * y[m];

    // Lag k pairs x[m + k] with y[m] for 0 <= m < lenY and 0 <= m + k < lenX.
    const int half = n / 2;
    // Keeping k within 1 - lengthY and lengthX - 1 leaves at least one overlapping pair, so the
    // energy lookups stay inside their rows.
    const int first = std::max ({ lag - radius, 1 - maxLag, 1 - lengthY });
    const int last = std::min ({ lag + radius, maxLag - 1, lengthX - 1 });
    double best = -2.0;
    int bestLag = lag;
    for (int k = first; k <= last; ++k)
    {
        // For lengths 6 and 4, lag 3 pairs y[0..2] with x[3..5], and lag -2 pairs y[2..3] with
        // x[0..1].
        const int low = std::max (0, -k);
        const int high = std::min (lengthY, lengthX - k);
        const double energy = (energyX[high + k] - energyX[low + k]) * (energyY[high] - energyY[low]);
        if (! (energy > 0.0))
            continue;
        // Dividing by the overlap's energy keeps lags with more or louder pairs from winning by
        // size alone. On a tie the smaller lag stays.
        const double match = values[half + k] / std::sqrt (energy);
        if (match > best)
        {
            best = match;
            bestLag = k;
        }
    }
    return bestLag;
}

int CKKF::findPeak (int maxLag, int centre, int radius) const
{
    const int half = n / 2;
    const long long lowest = static_cast<long long> (half) - maxLag - 1;
    const long long highest = static_cast<long long> (half) + maxLag - 1;
    long long first = static_cast<long long> (half) + centre - radius;
    long long last = static_cast<long long> (half) + centre + radius;
    // A window that sticks out is moved inwards at full width before it is clipped: with n = 16,
    // maxLag = 5, centre = 4 and radius = 2, indices 10 to 14 become 8 to 12.
    if (first < lowest)
    {
        last += lowest - first;
        first = lowest;
    }
    if (last > highest)
    {
        first -= last - highest;
        last = highest;
    }
    first = std::max ({ first, lowest, 0LL });
    last = std::min ({ last, highest, static_cast<long long> (n) - 1 });

    double best = 0.0;
    long long bestIndex = -1;
    for (long long i = first; i <= last; ++i)
    {
        // Rounding down to steps of 0.0001 makes near-equal peaks tie, and the lowest lag wins.
        // Values under 0.0001 never count; if nothing else is found, the centre is returned.
        const double quantised = std::floor (10000.0 * static_cast<double> (values[i]));
        if (quantised > best)
        {
            best = quantised;
            bestIndex = i;
        }
    }
    return bestIndex < 0 ? centre : static_cast<int> (bestIndex - half);
}
} // namespace hrbSPAdapter

int createKkf (hrbSPAdapter::CKKF** out, int n)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    if (const int status = constructStretchObject<hrbSPAdapter::CKKF> (out); status != DspStatus::ok)
        return status;

    // Preset for the case that init() throws while allocating; the half-built object is then
    // deleted, and its destructor releases the correlator if one was created.
    int status = DspStatus::outOfMemory;
    try
    {
        status = (*out)->init (n);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (status != DspStatus::ok)
    {
        delete *out;
        *out = nullptr;
    }
    return status;
}
