#pragma once

#include <cstdint>

/** What the V3 phase vocoder does with one region of influence (one spectral peak and the bins it
    governs) in one frame. */
enum class HrbTransientState_t : std::int32_t
{
    steady = 0, // phase-locked propagation
    hold = 1, // keep the magnitude from before an approaching transient
    onset = 2, // reset the phase to the analysis phase and move the onset to its stretched time
    protect = 3 // propagate, and never take the bins from the side input
};
