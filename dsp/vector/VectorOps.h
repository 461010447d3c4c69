#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/ops/VectorOpTable.h"

/** The process-wide vector-operation table and its level. */

/** Fills the process-wide table with the best level that the processor supports, the build
    provides and `cap` allows (a negative cap: no limit). Each program calls it once at its start,
    before anything uses the table: the plug-in's instance, each test, benchmark and fuzzer main;
    the layers take the level as chosen. Returns at once when the table is filled and the cap is
    not below the level; a lower cap selects again, so the level is never raised. Thread-safe. */
void selectVectorLevel (int cap);

/** The selected VectorLevel, VectorLevel::none (−1) before the first selection. */
int getVectorLevel();

/** The process-wide table. Before the first selectVectorLevel its slots are null, and debug
    builds stop there with an assertion. */
const VectorOpTable& vectorOps();

/** a when a > b, else b (so b on ties and when either is NaN). */
inline float maxOfTwoFloats (float a, float b) noexcept
{
    return a > b ? a : b;
}

/** Deletes *object through its virtual destructor and nulls the pointer: DspStatus::ok, or
    refused when there is nothing to delete. Used for the time-stretch engines. */
template <typename Object>
int destroyProEngine (Object** object)
{
    if (object == nullptr || *object == nullptr)
        return DspStatus::badArgument;
    delete *object;
    *object = nullptr;
    return DspStatus::ok;
}
