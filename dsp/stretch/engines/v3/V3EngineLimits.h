#pragma once

/** Capacities and limits of the V3 engines and their cores, in one place. */
namespace V3EngineLimits
{
/** Frame size by sample rate: 2048 below 32 kHz, doubling at each of these rates up to 32768. */
inline constexpr int smallestFrameSize = 2048;
inline constexpr float frameSizeRates[] = { 32000.0f, 64000.0f, 128000.0f, 256000.0f };

/** The largest time factor one analysis/synthesis stage takes before frames are repeated, and the
    largest per-stage factor while repeating. */
inline constexpr float maxStageFactor = 6.0f;
inline constexpr float repeatStageFactor = 4.0f;
/** Above this many repeats of one analysis frame the vocoder runs in transient mode. */
inline constexpr int transientRepeatCount = 6;
/** The largest stretch x pitch product: keeps the repeat count well inside int range. */
inline constexpr double maxFactorProduct = 1.0e6;

/** Sub-steps of one frame per channel: 3 analysis stages, 2 synthesis stages. A repeated frame
    skips the analysis stages. */
inline constexpr int stagesPerChannel = 5;
inline constexpr int repeatSkippedStages = 3;

/** The catch-up resampling ratio departs from the pitch by at most this share. */
inline constexpr double catchUpLimit = 0.8;

/** Output frames one frame may produce, in frame sizes: bounds every buffer that holds one
    frame's resampled output. Factors whose worst case (the slowest catch-up) would exceed it are
    refused. */
inline constexpr int frameOutputInFrameSizes = 8;
/** A frame must produce at least this many output frames at the fastest catch-up, so that the
    block layer's frame-need estimate advances. */
inline constexpr int minOutputPerFrame = 2;
/** The smallest synthesis hop the minimum factor may give (below it the frame-need bound of the
    block layer never advances). */
inline constexpr int minSynthesisHop = 2;

/** Resampler block capacity the efficient cores are constructed with (then set to the frame size). */
inline constexpr int initialResamplerCapacity = 4096;
} // namespace V3EngineLimits
