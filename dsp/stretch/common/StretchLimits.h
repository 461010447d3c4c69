#pragma once

// Capacities and limits of the time-stretch engines and their building blocks, in one place.
namespace StretchLimits
{
// Engines
inline constexpr int kMaxBlockSize = 1024;          // largest output block an engine takes
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kMaxSampleRate = 384000.0;
inline constexpr int kMinChannels = 1;
inline constexpr int kMaxChannels = 48;
inline constexpr float kMinFactorProduct = 0.1f;    // stretch x pitch, Pro family and V3 minimum
inline constexpr float kMaxFactorProduct = 10.0f;   // stretch x pitch, Pro family only

// Power-of-two FIFOs: the largest size whose mask and index arithmetic stays in 32 bits.
inline constexpr int kMaxFifoCapacity = 1 << 30;

// Fast (Catmull-Rom) resampler
inline constexpr int kFastResampleHistory = 3;      // samples kept in front of each block
inline constexpr int kFastResampleCapacity = 4096;  // block capacity of the phase-vocoder engines
inline constexpr int kFastResampleLargeCapacity = 16384;

// Band-limited (windowed-sinc) resampler
inline constexpr int kMinResampleQuality = 1;
inline constexpr int kMaxResampleQuality = 120;
inline constexpr int kResampleQuality = 3;          // the quality every engine uses
inline constexpr int kResampleTablePointsPerCrossing = 256;
inline constexpr int kResampleFrontReservePerMargin = 1000; // frames of front reserve per zero crossing
inline constexpr int kMaxResampleFrames = 1 << 20;  // largest maxFrames a resampler is built for
} // namespace StretchLimits
