/*
 * Turns a stream of arbitrary block sizes into half-overlapping windowed frames and the split
 * bands back into a stream. process queues input in per-channel FIFOs, calls the variant's
 * splitFrame for each full frame, then emits and shifts both accumulators by one hop. A variant
 * calls transformFrame first, optionally warpFormants, then removeBelow and overlapAdd. These
 * helpers share work, scratch and magnitudes across channels, so one channel's frame must be
 * finished before the next begins.
 */
#include "dsp/stretch/splitter/SpectralBandSplitter.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

SpectralBandSplitter::SpectralBandSplitter (int rate, int channelCount, float splitHz, int fftLength, int bufferCapacity,
                                            std::unique_ptr<CSpectralEnvelope> spectralEnvelope)
    : sampleRate (static_cast<float> (rate)),
      channels (channelCount),
      length (fftLength),
      hop (fftLength / 2),
      initialSplitBin (std::clamp (static_cast<int> (std::floor (static_cast<float> (fftLength) * splitHz
                                                                 / static_cast<float> (rate))),
                                   0, fftLength / 2)),
      capacity (bufferCapacity > 0 ? bufferCapacity : PsolaLimits::splitterCapacityFrames * fftLength),
      envelope (std::move (spectralEnvelope))
{
    fifos.resize (channels, capacity);
    firstBands.resize (channels, length);
    secondBands.resize (channels, length);
    frameArrays.resize (frameArrayCount, length);
    magnitudeBuffer.resize (1, 2 * length);
    work = frameArrays[workArray];
    scratch = frameArrays[scratchArray];
    magnitudes = magnitudeBuffer[0];
    envelopeValues = frameArrays[envelopeArray];
    // Reported as bad_alloc, the one exception type the class documents for construction.
    if (fft.init (length) != DspStatus::ok)
        throw std::bad_alloc();

    // The window is applied twice, so sqrt(1 / L) becomes 1 / L and cancels the gain L of the
    // unscaled transform pair. sin^2 from one frame and cos^2 from its neighbour then sum to 1.
    const double scale = std::sqrt (1.0 / length);
    for (int j = 0; j < length; ++j)
        window()[j] = static_cast<float> (std::sin (pi<double> * j / length) * scale);
    setEnvelopeOrder (length > PsolaLimits::smallSplitterLength ? PsolaLimits::defaultEnvelopeOrder : length / 4);
    reset();
}

int SpectralBandSplitter::setFormantFactor (float factor)
{
    if (! std::isfinite (factor) || ! (factor > 0.0f))
        return DspStatus::badArgument;
    formantFactor = factor;
    return DspStatus::ok;
}

void SpectralBandSplitter::setEnvelopeOrder (int order)
{
    // The upper limit is applied last and wins: with L = 32 a request for 4 is raised to 16 and
    // then cut to 8.
    order = std::min (std::max (order, PsolaLimits::minEnvelopeOrder), length / 4);
    envelope->setOrder (order);
    // L = 4096 with order 64 leaves the lowest 64 bins unwarped.
    unwarpedBins = order >= 1 ? length / order : 0;
}

// The envelope order and the initial split bin survive, but a formant factor must be set again
// afterwards.
void SpectralBandSplitter::reset()
{
    fifos.clear();
    firstBands.clear();
    secondBands.clear();
    for (int c = 0; c < channels; ++c)
        splitBins[c] = static_cast<float> (initialSplitBin);
    vectorOps().zeroFloats (work, length);
    formantFactor = 1.0f;
    // Half a frame of zeros counts as already received, so the first hop of input completes a
    // frame.
    inputFill = hop;
}

int SpectralBandSplitter::process (float** in, float** firstOut, float** secondOut, int frames, float addend)
{
    const int added = in != nullptr ? frames : hop;
    // Nothing has been changed yet, so a refused call can be repeated with fewer frames. Comparing
    // with the remaining room avoids overflow in inputFill + added. A call ends with less than L
    // buffered, so with a capacity of at least 2L a block of L frames fits.
    if (frames < 0 || added > capacity - inputFill)
        return DspStatus::badArgument;

    const VectorOpTable& ops = vectorOps();
    if (in != nullptr)
        for (int c = 0; c < channels; ++c)
        {
            std::memcpy (fifos[c] + inputFill, in[c], sizeof (float) * static_cast<size_t> (frames));
            if (addend != 0.0f)
                ops.addScalar (fifos[c] + inputFill, addend, frames);
        }
    // beyond the fill the FIFOs hold zeros, so silence is only a longer fill
    inputFill += added;

    int written = 0;
    // With L = 1024 and 512 buffered, 1500 new frames make 2012; two rounds write 1024 frames and
    // leave 988 for the next call.
    while (inputFill >= length)
    {
        for (int c = 0; c < channels; ++c)
            splitFrame (c);

        for (int c = 0; c < channels; ++c)
        {
            float* bands[2] = { firstBands[c], secondBands[c] };
            float* outs[2] = { firstOut != nullptr ? firstOut[c] : nullptr, secondOut != nullptr ? secondOut[c] : nullptr };
            for (int b = 0; b < 2; ++b)
            {
                // A null output only skips the copy; the accumulator is still shifted, so the band
                // stays in step.
                if (outs[b] != nullptr)
                    std::memcpy (outs[b] + written, bands[b], sizeof (float) * static_cast<size_t> (hop));
                std::memmove (bands[b], bands[b] + hop, sizeof (float) * static_cast<size_t> (length - hop));
                ops.zeroFloats (bands[b] + length - hop, hop);
            }
            std::memmove (fifos[c], fifos[c] + hop, sizeof (float) * static_cast<size_t> (inputFill - hop));
            // Restores the zeros beyond the fill that a null input relies on. inputFill itself is
            // lowered only after the loop, because the channels share it.
            ops.zeroFloats (fifos[c] + inputFill - hop, hop);
        }
        inputFill -= hop;
        written += hop;
    }
    return written;
}

// Works on a copy, since the splitters read the unwindowed FIFO samples again afterwards.
void SpectralBandSplitter::transformFrame (int channel)
{
    const VectorOpTable& ops = vectorOps();
    std::memcpy (work, fifos[channel], sizeof (float) * static_cast<size_t> (length));
    ops.multiply (work, window(), length);
    fft.forward (work, work);
}

// The caller must have filled magnitudes for this frame. Both magnitudes and scratch are
// overwritten, so scratch can hold nothing of the caller's across this call.
void SpectralBandSplitter::warpFormants()
{
    const VectorOpTable& ops = vectorOps();
    envelope->compute (magnitudes, envelopeValues);
    ops.divide (work, envelopeValues, length);

    for (int k = 0; k < length / 2; ++k)
    {
        float gain = envelopeValues[2 * k];
        // With factor 1.5, bin 101 reads position 151.5 and gets the mean of bins 151 and 152.
        // Positions from L/2 up get gain 0, so factor 2 silences the warped bins from L/4 on.
        // Below unwarpedBins the gain undoes the division above.
        if (k >= unwarpedBins)
        {
            // The envelope at k x factor, between its two neighbouring bins: taking the nearest
            // bin alone moves a formant in steps of whole source bins.
            const float at = static_cast<float> (k) * formantFactor;
            gain = 0.0f;
            if (at < static_cast<float> (length / 2))
            {
                const auto below = static_cast<int> (at);
                const float lower = envelopeValues[2 * below];
                const float upper = 2 * below + 2 < length ? envelopeValues[2 * below + 2] : 0.0f;
                gain = lower + (at - static_cast<float> (below)) * (upper - lower);
            }
        }
        scratch[2 * k] = gain;
        scratch[2 * k + 1] = gain;
    }
    ops.multiply (work, scratch, length);
}

// For L = 2048 and split 46, ramp is 16, end 92 and start 76: elements below 76 become zero, 76
// and 77 get 0, 78 and 79 get 0.125, and 90 and 91 get 0.875. Split 0 changes nothing.
void SpectralBandSplitter::removeBelow (float* spectrum, int splitBin) const
{
    const int ramp = std::min (length / 64, PsolaLimits::maxRampLength);
    const int end = std::min (2 * splitBin, length);
    const int start = end - ramp;
    if (start > 0)
        vectorOps().zeroFloats (spectrum, start);
    // The integer division gives both elements of a pair the same gain, keeping the bin's phase.
    // For L below 64 ramp is 0 and the loop is empty, so there is no division by zero. A start
    // below 0 enters the ramp part-way up.
    for (int j = std::max (start, 0); j < end; ++j)
        spectrum[j] *= static_cast<float> ((j - start) / 2) * 2.0f / static_cast<float> (ramp);
}

void SpectralBandSplitter::overlapAdd (float* target, float* spectrum, bool flushTiny)
{
    const VectorOpTable& ops = vectorOps();
    fft.inverse (spectrum, spectrum);
    // The flush acts on time samples before the window is applied, so the level is compared with
    // the unscaled inverse transform's output.
    if (flushTiny)
        for (int j = 0; j < length; ++j)
            if (std::fabs (spectrum[j]) < PsolaLimits::highBandFlushLevel)
                spectrum[j] = 0.0f;
    ops.multiply (spectrum, window(), length);
    ops.add (target, spectrum, length);
}
