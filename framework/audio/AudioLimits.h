#pragma once

/** Capacities and fixed figures of the audio building blocks, in one place. */
namespace hrbControllableAudio::limits
{
/** Events one queue can record as fired at one instant before its list has to grow. */
constexpr int firedEventsCapacity = 256;

/** The block size and rate a resampler's source is prepared with when it is connected. */
constexpr int resamplerPrepareBlockSize = 8192;
constexpr double resamplerPrepareSampleRate = 44100.0;

/** Channels a resampler renders. */
constexpr int resamplerChannels = 2;
} // namespace hrbControllableAudio::limits
