#pragma once

/** Capacities and limits of the time-stretch engines and their building blocks, in one place. */
namespace StretchLimits
{
// Engines
inline constexpr int maxBlockSize = 1024; // largest output block an engine takes
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;
inline constexpr int minChannels = 1;
inline constexpr int maxChannels = 48;
inline constexpr float minFactorProduct = 0.1f; // stretch x pitch, Pro family and V3 minimum
inline constexpr float maxFactorProduct = 10.0f; // stretch x pitch, Pro family only

// Multichannel phase vocoder (the "Efficient" engine and the low band of "Pro")
inline constexpr int mcInternalChannels = 48; // its per-channel tables
inline constexpr int mcMaxChannels = mcInternalChannels - 1; // three or more channels add a mix channel
inline constexpr int mcBufferFrameLengths = 16; // input buffer, output buffer and its headroom, in frame lengths N

/** Power-of-two FIFOs: the largest size whose mask and index arithmetic stays in 32 bits. */
inline constexpr int maxFifoCapacity = 1 << 30;

// Fast resampler
inline constexpr int fastResampleCapacity = 4096; // block capacity of the phase-vocoder engines
inline constexpr int fastResampleLargeCapacity = 16384;

// Band-limited (windowed-sinc) resampler
inline constexpr int minResampleQuality = 1;
inline constexpr int maxResampleQuality = 120;
inline constexpr int resampleQuality = 3; // the quality every engine uses
inline constexpr int resampleTablePointsPerCrossing = 256;
inline constexpr int resampleFrontReservePerMargin = 1000; // frames of front reserve per zero crossing
inline constexpr int maxResampleFrames = 1 << 20; // largest maxFrames a resampler is built for
/** Largest output-per-input ratio: a call of maxResampleFrames frames then yields at most 2^30
    outputs, which its int counts hold, and its outputs are counted without losing precision. */
inline constexpr double maxResampleRatio = 1024.0;
} // namespace StretchLimits
