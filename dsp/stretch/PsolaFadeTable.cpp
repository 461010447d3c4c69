/*
 * Tabulates the cube of the sine over a quarter turn, a fade that rises from 0 to 1, and gives the
 * step for crossing it in a chosen number of points. The table lives from constructor to
 * destructor; the angle and cosine arrays are only scratch.
 */
#include "dsp/stretch/PsolaFadeTable.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

PsolaFadeTable::PsolaFadeTable (int length) : size (length)
{
    const VectorOpTable& ops = vectorOps();
    float* angles = ops.allocFloats (size);
    float* cosines = nullptr;
    try
    {
        cosines = ops.allocFloats (size);
        table = ops.allocFloats (size);
    }
    catch (...)
    {
        // A constructor that throws never reaches the destructor, so the scratch arrays are freed
        // here; the table is allocated last and needs no release.
        ops.freeFloats (&cosines);
        ops.freeFloats (&angles);
        throw;
    }

    const float toAngle = static_cast<float> (M_PI / 2.0) / static_cast<float> (size - 1);
    for (int k = 0; k < size; ++k)
        angles[k] = static_cast<float> (k) * toAngle;
    ops.sinCos (table, cosines, angles, size);

    // sine cubed: keep the sine in `angles` and multiply it in twice
    std::copy (table, table + size, angles);
    ops.multiply (table, angles, size);
    ops.multiply (table, angles, size);

    ops.freeFloats (&cosines);
    ops.freeFloats (&angles);
}

PsolaFadeTable::~PsolaFadeTable()
{
    vectorOps().freeFloats (&table);
}

float PsolaFadeTable::stepFor (int count) const noexcept
{
    // The last point lands on the last entry: size 513 and count 129 give 512 / 128 = 4. Counts
    // below 2 would divide by zero or less.
    return count < 2 ? static_cast<float> (size) : static_cast<float> (size - 1) / static_cast<float> (count - 1);
}
