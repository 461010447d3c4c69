#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

/** The grain fade of the PSOLA synthesis: f[k] = sin(k (pi/2) / (n - 1))^3 for k = 0 .. n - 1,
    rising from 0 to 1. A fade-in weighted by f and a fade-out weighted by 1 - f over the same
    positions sum to one. */
class PsolaFadeTable
{
public:
    /** Builds the table (vector layer memory and sine); throws DspBadAlloc when memory is short. */
    explicit PsolaFadeTable (int length);

    int length() const noexcept { return table.getLength(); }
    /** The table step that spreads a fade over `count` samples: (n - 1) / (count - 1), or n for
        fewer than two samples (only entry 0 is then read). */
    float stepFor (int count) const noexcept;
    /** The weight of sample j of a fade with the given step. */
    float at (int j, float step) const noexcept { return table[0][static_cast<int> (static_cast<float> (j) * step + 0.5f)]; }

private:
    CTBuffer<float> table;
};
