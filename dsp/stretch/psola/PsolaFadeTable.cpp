/*
 * Tabulates a cubed quarter sine once, so that fades of different lengths can read it at their own
 * step.
 */
#include "dsp/stretch/psola/PsolaFadeTable.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

PsolaFadeTable::PsolaFadeTable (int size)
{
    // angles, then the sines (kept for the cube) and the cosines the vector operation also gives
    CTBuffer<float> work;
    work.resize (2, size);
    table.resize (1, size);
    float* fade = table[0];
    float* angles = work[0];

    // Dividing by size - 1 puts the last entry at pi/2; size must exceed 1.
    const float toAngle = halfPi<float> / static_cast<float> (size - 1);
    for (int k = 0; k < size; ++k)
        angles[k] = static_cast<float> (k) * toAngle;
    const VectorOpTable& ops = vectorOps();
    ops.sinCos (fade, work[1], angles, size);

    // The first product overwrites fade, so the sines are kept in angles.
    std::copy (fade, fade + size, angles);
    ops.multiply (fade, angles, size);
    ops.multiply (fade, angles, size);
}

float PsolaFadeTable::stepFor (int count) const noexcept
{
    const int size = length();
    // With 5 entries, 3 samples give step 2: entries 0, 2, 4.
    return count < 2 ? static_cast<float> (size) : static_cast<float> (size - 1) / static_cast<float> (count - 1);
}
