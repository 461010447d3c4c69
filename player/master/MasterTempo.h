#pragma once

#include "framework/api/Parameter.h"

/** The one way the player writes its tempos ("masterBpm", "outputBpm") and the master stretch
    factor derived from them, so that every path (the chain's rules, the processor's host tempo,
    a reset) keeps the same limits. */
namespace MasterTempo
{
constexpr double minimumBpm = 30.0, maximumBpm = 300.0;
constexpr double minimumStretch = 0.25, maximumStretch = 4.0;

/** 0 stays 0 (no tempo known); any other tempo is clamped to 30 … 300. NaN stays NaN. */
double limit (double bpm) noexcept;

/** Stores the limited tempo in the parameter's stored value and notifies its listeners when it
    changed (the synchronous ones on this thread). A NaN is never written. Returns whether the
    stored value changed. Any thread; allocates nothing unless a listener does. */
bool write (hrbControllableAPI::Parameter& bpm, double value);

/** The master stretch factor for loops rendered at master and played at output: master / output
    clamped to 0.25 … 4; 1 while either tempo is unknown (0 or NaN). */
double stretchFactor (double master, double output) noexcept;
} // namespace MasterTempo
