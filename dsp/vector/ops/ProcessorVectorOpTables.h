#pragma once

#include "dsp/vector/ops/VectorOpTable.h"

/** The tables of the processor levels: each binds the validating entry points of one kernel set
    (AVX at level 6, SSE4 at 5, SSE3 at 4, and the SSE3 bindings over the SSE2-built set at 3),
    keeps the shared operations and, where the kernel library has no entry for an operation, the
    portable one. Operations return the entry's status; an error status writes nothing.

    Differences from the plain level: max/min with index take the first occurrence and start at
    v[0] (no ±1e37 bound); scale by 1 and addScalar by 0 leave the vector untouched and scale by 0
    writes +0 everywhere; thresholdBelow (and so logClamped) replaces NaN elements; maxElementwise
    keeps dst on ties and NaN; phase has no rule for bins on the imaginary axis; mean and stdDev
    sum partly in double; stdDev refuses n < 2. */
const VectorOpTable& avxVectorOpTable();
const VectorOpTable& sse4VectorOpTable();
const VectorOpTable& sse3VectorOpTable();
const VectorOpTable& sse2VectorOpTable();
