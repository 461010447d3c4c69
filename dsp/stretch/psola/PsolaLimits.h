#pragma once

/** Capacities, table sizes and thresholds of the pitch-synchronous building blocks (pitch marks,
    PSOLA analysis and synthesis), the band splitters and the spectral envelopes, in one place. */
namespace PsolaLimits
{
// Pitch marks
inline constexpr int engineMarkReserve = 2048; // marks the engines reserve up front

// PSOLA synthesis
inline constexpr int historyHeadroom = 8192; // floats in front of index 0 of each buffer
inline constexpr int defaultSynthesisCapacity = 131072;
inline constexpr int maxSynthesisCapacity = 1 << 24;
inline constexpr int proFadeTableLength = 32768;
inline constexpr int v3FadeTableLength = 16384;
inline constexpr int proHistoryRetention = 4096; // samples kept before the earliest grain start
inline constexpr int v3HistoryRetention = 8192;
inline constexpr int defaultTransientSpan = 1024;
inline constexpr float defaultStrengthThreshold = 0.7f;
inline constexpr float resamplingGrainGain = 0.99f;
/** The factors the SOLO engines take: each of stretch and pitch within 1/128 .. 128. Beyond them
    grain periods and read positions outgrow the synthesis buffers and the int arithmetic. */
inline constexpr float minSoloFactor = 1.0f / 128.0f;
inline constexpr float maxSoloFactor = 128.0f;

// Windowed-sinc grain interpolator
inline constexpr int sincTableLength = 768; // three zero crossings
inline constexpr int sincStepsPerCrossing = 256;
inline constexpr int sincPhaseSubsteps = 128; // linear steps between two table entries
inline constexpr int sincFractionBits = 15; // read positions in Q15
inline constexpr double sincKaiserBeta = 9.0;
inline constexpr double sincCutoff = 0.90234375; // of Nyquist

// PSOLA analysis
inline constexpr float maxAnalysisRate = 512000.0f; // rates at or above are refused
inline constexpr float unvoicedVoicing = 0.0f;
inline constexpr float voicedVoicing = 12.0f; // voicing of a loud mark without tracker
inline constexpr float transientStrength = 0.7f; // strength above which a mark is a transient
inline constexpr float differencePeakFloor = 0.01f;
inline constexpr float lowPassPeakFloor = 0.1f;
inline constexpr float quietLowPassPeak = 0.02f; // below: the mark is unvoiced (quiet)
inline constexpr float differenceCoefficient = -0.5f;
inline constexpr float lowPassCoefficient = -0.9f;
inline constexpr float silenceLevel = 1e-24f; // largest |x| that counts as silence
inline constexpr float minTrackerRate = 8000.0f; // the pitch tracker's lowest rate
inline constexpr int minLargeFrame = 1024; // F at which a too-close mark resets the window
inline constexpr int maxAnalysisFrameParameter = 16384;

// One-pole filter
inline constexpr float denormalOffset = 1e-24f;

// Spectral envelopes
inline constexpr float envelopeFloor = 1e-24f;
// How far a spectral peak may stand above the envelope, in natural-log units (about 2 dB). The band
// splitter divides the spectrum by the envelope before it warps it, so whatever the peaks keep above
// the envelope stays in the flattened spectrum: at 8.7 dB it kept enough of a narrow formant's
// slope to pull the moved formant more than a bin towards where it came from.
inline constexpr float envelopeThreshold = 0.23f;
inline constexpr int maxEnvelopePasses = 200; // caps the refinement loop for every input

// Band splitters
inline constexpr int maxSplitterChannels = 48;
inline constexpr int splitterCapacityFrames = 32; // default capacity in FFT lengths
inline constexpr int defaultEnvelopeOrder = 128;
inline constexpr int minEnvelopeOrder = 16;
inline constexpr int smallSplitterLength = 515; // up to this FFT length the order is L/4
inline constexpr float splitBinSumFloor = 1e-24f;
inline constexpr float splitBinExponent = 0.3f;
inline constexpr float highBandFlushLevel = 1e-12f;
inline constexpr int maxRampLength = 16; // packed values of the high-band ramp
inline constexpr float v3SplitFrequency = 1500.0f;
inline constexpr int minSplitterRate = 8000;
inline constexpr int minSplitterLength = 16;
inline constexpr int maxSplitterLength = 65536;
inline constexpr int maxSplitterCapacity = 1 << 22; // keeps frame counts apart from status codes
} // namespace PsolaLimits
