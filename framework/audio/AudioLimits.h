#pragma once

/** Capacities and fixed figures of the audio building blocks, in one place. */
namespace hrbControllableAudio::limits
{
/** Events one queue records as fired at one instant, its list reserved for them up front; an
    instant that has taken this many hands out no more until the time moves. */
constexpr int firedEventsCapacity = 256;

/** Events one chain fires at one instant, with no sample rendered between them. Each event fires
    once per instant, so a sound queue stays far below this; more means that events keep sending
    the time back and forth (a corrupted loop range, say): the chain then renders the rest of the
    block without events. As many as the fired list holds, so that recording them never allocates. */
constexpr int eventsPerInstant = firedEventsCapacity;

/** The message thread logs dropped events at most this often. */
constexpr int faultLogIntervalMilliseconds = 1000;

/** The block size and rate a resampler's source is prepared with when it is connected. */
constexpr int resamplerPrepareBlockSize = 8192;
constexpr double resamplerPrepareSampleRate = 44100.0;

/** Channels a resampler renders. */
constexpr int resamplerChannels = 2;
} // namespace hrbControllableAudio::limits
