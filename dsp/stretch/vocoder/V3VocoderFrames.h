#pragma once

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/vocoder/SpectralPeakPicker.h"

#include <cmath>

/** Frame operations shared by the phase vocoders: input history, zero-phase analysis, magnitudes,
    peak picking, peak rotations and the overlap-add output. Each works on arrays the caller
    owns and never allocates. */
namespace V3VocoderFrames
{
/** Moves the history of frameLength samples left by hop and appends hop new samples. */
void pushHop (float* history, int frameLength, const float* in, int hop);

/** The windowed frame in zero-phase order (second half first, first half at the end of fftSize
    values, zeros between) into frame, and its spectrum scaled by 1 / fftSize into spectrum. */
void analyseZeroPhase (const float* history, const float* window, int frameLength, CFFT& fft, int fftSize, float* frame,
                       float* spectrum);

/** Magnitudes of the bins 0 .. fftSize / 2 of a packed spectrum; DC and Nyquist count half. */
void measureMagnitudes (float* magnitude, const float* spectrum, int fftSize);

/** Phase 0 or pi for DC and Nyquist, from the signs of their real values. */
void setEdgePhases (float* phase, const float* spectrum, int fftSize);

/** Every bin below the frame's bin count its own peak in transient mode, else the peaks with
    regions of influence; returns the peak count. */
int pickPeaks (bool transientMode, const SpectralPeakPicker::Frame& frame, int* regionMap, int* candidates, int* peaks);

/** Wraps the new phases of the peaks, turns them into rotations against the analysis phases
    (in place) and writes each rotation with its cosine and sine at its peak's bin. sinScratch and
    cosScratch hold peakCount values. */
void storePeakRotations (float* newPhase, const float* analysisPhase, const int* peaks, int peakCount, float* sinScratch,
                         float* cosScratch, float* rotation, float* rotationCos, float* rotationSin);

/** The output spectrum of a phase-locked frame: every bin 1 .. binCount - 1 of the packed
    spectrum turned by the rotation of the peak that governs it; DC and Nyquist as analysed (their
    phases are 0 or pi). Other values are left as they are. */
void rotateRegions (float* out, const float* spectrum, const int* regionMap, const float* rotationCos, const float* rotationSin,
                    int binCount);

/** Adds a zero-phase frame of fftSize values, windowed, to the overlap-add sum of frameLength. */
void overlapAddFrame (float* sum, const float* frame, const float* window, int frameLength, int fftSize);

/** The first hop values of the sum to out; the sum moves left by hop and ends in zeros. */
void emitHop (float* sum, float* out, int frameLength, int hop);

/** The gain of a sample `left` samples before a cut that fades over a raised cosine of `length`
    samples: 1 from length on, 0 at the cut. */
inline float fadeBefore (int left, int length) noexcept
{
    return left >= length ? 1.0f : 0.5f - 0.5f * std::cos (pi<float> * static_cast<float> (left) / static_cast<float> (length));
}
} // namespace V3VocoderFrames
