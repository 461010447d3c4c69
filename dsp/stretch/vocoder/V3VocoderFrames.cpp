/*
 * Slides samples through an input history, turns them into a windowed spectrum, rotates its bins
 * region by region and adds finished time frames to a sliding output sum. The region map links the
 * middle steps: storePeakRotations writes rotations at peak bins only, and rotateRegions reads
 * them through the map, so both need the same frame's peaks. History and sum persist between calls
 * in the caller's arrays.
 */
#include "dsp/stretch/vocoder/V3VocoderFrames.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/vector/VectorOps.h"

#include <cmath>
#include <cstring>

namespace
{
void copyFloats (float* to, const float* from, int count)
{
    std::memcpy (to, from, sizeof (float) * static_cast<size_t> (count));
}
} // namespace

namespace V3VocoderFrames
{
void pushHop (float* history, int frameLength, const float* in, int hop)
{
    // The ranges overlap when hop is under half the frame, hence memmove. A hop above frameLength
    // would make the count negative and the cast huge.
    std::memmove (history, history + hop, sizeof (float) * static_cast<size_t> (frameLength - hop));
    copyFloats (history + frameLength - hop, in, hop);
}

void analyseZeroPhase (const float* history, const float* window, int frameLength, CFFT& fft, int fftSize, float* frame,
                       float* spectrum)
{
    const auto& ops = vectorOps();
    const int half = frameLength / 2;
    ops.zeroFloats (frame, fftSize);
    copyFloats (frame, history + half, half);
    ops.multiply (frame, window + half, half);
    // With frameLength 1024 and fftSize 2048, history[0] lands at 1536 and the centre sample at 0.
    // An fftSize below frameLength would make the halves overlap.
    copyFloats (frame + fftSize - half, history, half);
    ops.multiply (frame + fftSize - half, window, half);
    fft.forward (spectrum, frame);
    ops.scale (spectrum, 1.0f / static_cast<float> (fftSize), fftSize);
}

void measureMagnitudes (float* magnitude, const float* spectrum, int fftSize)
{
    const int bins = fftSize / 2;
    vectorOps().magnitude (magnitude, spectrum, bins);
    // Slots 0 and 1 hold two separate real values, so the pairwise result for bin 0 is replaced;
    // magnitude needs fftSize / 2 + 1 values.
    magnitude[0] = std::fabs (spectrum[0]) * 0.5f;
    magnitude[bins] = std::fabs (spectrum[1]) * 0.5f;
}

void setEdgePhases (float* phase, const float* spectrum, int fftSize)
{
    phase[0] = spectrum[0] >= 0.0f ? 0.0f : pi<float>;
    phase[fftSize / 2] = spectrum[1] >= 0.0f ? 0.0f : pi<float>;
}

int pickPeaks (bool transientMode, const SpectralPeakPicker::Frame& frame, int* regionMap, int* candidates, int* peaks)
{
    if (transientMode)
        return SpectralPeakPicker::everyBinIsAPeak (frame.binCount, regionMap, peaks);
    return SpectralPeakPicker::findPeaks (frame, regionMap, candidates, peaks);
}

void storePeakRotations (float* newPhase, const float* analysisPhase, const int* peaks, int peakCount, float* sinScratch,
                         float* cosScratch, float* rotation, float* rotationCos, float* rotationSin)
{
    const auto& ops = vectorOps();
    ops.wrapPhase (newPhase, newPhase, peakCount);
    // The difference is not wrapped again: 3 against -3 stores 6, which sine and cosine accept.
    for (int k = 0; k < peakCount; ++k)
        newPhase[k] -= analysisPhase[peaks[k]];
    ops.sinCos (sinScratch, cosScratch, newPhase, peakCount);
    for (int k = 0; k < peakCount; ++k)
    {
        const int b = peaks[k];
        rotation[b] = newPhase[k];
        rotationCos[b] = cosScratch[k];
        rotationSin[b] = sinScratch[k];
    }
}

void rotateRegions (float* out, const float* spectrum, const int* regionMap, const float* rotationCos, const float* rotationSin,
                    int binCount)
{
    for (int i = 1; i < binCount; ++i)
    {
        const int g = regionMap[i];
        const float re = spectrum[2 * i], im = spectrum[2 * i + 1];
        // One angle for the whole region keeps the phase differences between its bins.
        out[2 * i] = re * rotationCos[g] - im * rotationSin[g];
        out[2 * i + 1] = re * rotationSin[g] + im * rotationCos[g];
    }
    out[0] = spectrum[0];
    out[1] = spectrum[1];
}

void overlapAddFrame (float* sum, const float* frame, const float* window, int frameLength, int fftSize)
{
    const auto& ops = vectorOps();
    const int half = frameLength / 2;
    ops.multiplyAdd (sum, frame + fftSize - half, window, half);
    ops.multiplyAdd (sum + half, frame, window + half, half);
}

void emitHop (float* sum, float* out, int frameLength, int hop)
{
    // Copied out first, because the move overwrites these samples.
    copyFloats (out, sum, hop);
    std::memmove (sum, sum + hop, sizeof (float) * static_cast<size_t> (frameLength - hop));
    vectorOps().zeroFloats (sum + frameLength - hop, hop);
}
} // namespace V3VocoderFrames
