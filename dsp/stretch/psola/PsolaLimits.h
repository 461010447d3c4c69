#pragma once

// Capacities, table sizes and thresholds of the pitch-synchronous building blocks (pitch marks,
// PSOLA analysis and synthesis), the band splitters and the spectral envelopes, in one place.
namespace PsolaLimits
{
// Pitch marks
inline constexpr int kEngineMarkReserve = 2048;      // marks the engines reserve up front

// PSOLA synthesis
inline constexpr int kHistoryHeadroom = 8192;        // floats in front of index 0 of each buffer
inline constexpr int kDefaultSynthesisCapacity = 131072;
inline constexpr int kMaxSynthesisCapacity = 1 << 24;
inline constexpr int kProFadeTableLength = 32768;
inline constexpr int kV3FadeTableLength = 16384;
inline constexpr int kProHistoryRetention = 4096;    // samples kept before the earliest grain start
inline constexpr int kV3HistoryRetention = 8192;
inline constexpr int kDefaultTransientSpan = 1024;
inline constexpr float kDefaultStrengthThreshold = 0.7f;
inline constexpr float kResamplingGrainGain = 0.99f;

// Windowed-sinc grain interpolator
inline constexpr int kSincTableLength = 768;         // three zero crossings
inline constexpr int kSincStepsPerCrossing = 256;
inline constexpr int kSincPhaseSubsteps = 128;       // linear steps between two table entries
inline constexpr int kSincFractionBits = 15;         // read positions in Q15
inline constexpr double kSincKaiserBeta = 9.0;
inline constexpr double kSincCutoff = 0.90234375;    // of Nyquist

// PSOLA analysis
inline constexpr float kMaxAnalysisRate = 512000.0f; // rates at or above are refused
inline constexpr float kUnvoicedVoicing = 0.0f;
inline constexpr float kVoicedVoicing = 12.0f;       // voicing of a loud mark without tracker
inline constexpr float kTransientStrength = 0.7f;    // strength above which a mark is a transient
inline constexpr float kDifferencePeakFloor = 0.01f;
inline constexpr float kLowPassPeakFloor = 0.1f;
inline constexpr float kQuietLowPassPeak = 0.02f;    // below: the mark is unvoiced (quiet)
inline constexpr float kDifferenceCoefficient = -0.5f;
inline constexpr float kLowPassCoefficient = -0.9f;
inline constexpr float kSilenceLevel = 1e-24f;       // largest |x| that counts as silence
inline constexpr int kMinLargeFrame = 1024;          // F at which a too-close mark resets the window
inline constexpr int kMaxAnalysisFrameParameter = 16384;

// One-pole filter
inline constexpr float kDenormalOffset = 1e-24f;

// Spectral envelopes
inline constexpr float kEnvelopeFloor = 1e-24f;
inline constexpr float kEnvelopeThreshold = 1.0f;    // natural-log units, about 8.7 dB
inline constexpr int kMaxEnvelopePasses = 200;       // caps the refinement loop for every input

// Band splitters
inline constexpr int kMaxSplitterChannels = 48;
inline constexpr int kSplitterCapacityFrames = 32;   // default capacity in FFT lengths
inline constexpr int kDefaultEnvelopeOrder = 128;
inline constexpr int kMinEnvelopeOrder = 16;
inline constexpr int kSmallSplitterLength = 515;     // up to this FFT length the order is L/4
inline constexpr float kSplitBinSumFloor = 1e-24f;
inline constexpr float kSplitBinExponent = 0.3f;
inline constexpr float kHighBandFlushLevel = 1e-12f;
inline constexpr int kMaxRampLength = 16;            // packed values of the high-band ramp
inline constexpr float kV3SplitFrequency = 1500.0f;
inline constexpr int kMinSplitterRate = 8000;
inline constexpr int kMinSplitterLength = 16;
inline constexpr int kMaxSplitterLength = 65536;
inline constexpr int kMaxSplitterCapacity = 1 << 22; // keeps frame counts apart from status codes
} // namespace PsolaLimits
