#pragma once

/** Capacities and fixed figures of the parameter framework, in one place. */
namespace hrbControllableLib::limits
{
/** Slots of each parameter type's change queue; one stays free, so 65535 changes can wait. */
constexpr int changeQueueCapacity = 65536;

/** Period of the timer that delivers queued changes on the message thread. */
constexpr int asyncUpdatePeriodMilliseconds = 20;

/** Two double values match the same choice when they differ by less than this. */
constexpr double doubleChoiceTolerance = 1e-7;

/** Objects whose last release is handed to the message thread that can wait at once. */
constexpr int deferredReleaseCapacity = 65536;
} // namespace hrbControllableLib::limits
