#pragma once

#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/kernels/fft/RfftSpec.h"

#include <cstdint>

/** The set-up of real-FFT records: buffer sizes and the tables init builds. Every table value is
    a single-precision float taken by index from one quarter-wave sine table (entry j = sin(2π·j/2^b)
    for j = 0 … 2^b/4), so symmetric twiddles are exactly symmetric and a negation, formed as
    0 − x, never leaves a −0. A twiddle e^(−iα) is stored as cos α and −sin α. The builders write
    into memory the caller provides and return the first 32-byte boundary at or after the end of
    what they reserve; they test nothing (init calls them only for the orders of the shape). */

/** The three byte counts of a record of order k (0 … 29) at a level, each with 32 bytes of slack
    for rounding the caller's buffer up to a 32-byte boundary; 0 means the buffer is not needed. */
struct RfftSizes
{
    int specBytes;
    int initBytes;
    int workBytes;
};

RfftSizes rfftSizesOf (const RfftLevelShape& shape, int k) noexcept;

/** The recursive part of the size rule for complex order m: the bytes of the (tile) bit-reversal
    tables, the leaf pass twiddles and the tile-pass twiddles into specBytes, 0 into initBytes and
    the work buffer the recursion needs (without slack) into workBytes. */
void rfftGetSizeRecursive (const RfftLevelShape& shape, int m, int* specBytes, int* initBytes, int* workBytes) noexcept;

/** Builds every table of a record of order k behind the record, which init has zeroed and whose
    order and scaling it has set; sets the table pointers and workBytes. False (tables unbuilt)
    when an order above 10 has no init buffer, which receives the order's sine table. */
bool rfftBuildTables (const RfftLevelShape& shape, RfftSpec* record, int k, void* initBuffer) noexcept;

/** The constant sine table of order 10 (257 floats), which every order from 5 to 10 reads. */
extern const float rfftSineTable1024[257];

/** The sine table of order k ≥ 11: sin(2π·j/N) in double for j ≤ N/8 and cos(2π·(N/4 − j)/N) above,
    each rounded once to float, so the entries near the quarter turn stay accurate. */
float* rfftBuildSineTable (int k, float* table) noexcept;

/** M/4 + 1 entries for complex order m ≥ 2: entry i = 2·(i with its low m − 2 bits reversed),
    then 0. Nothing for m < 2. */
std::int32_t* rfftBuildBitRevTable (int m, std::int32_t* table) noexcept;

/** The in-tile pair table of a reversal over `bits` bits (h = 2^(bits − 2), r = reversal over
    bits − 2 bits): the pairs 4i, 4·r(i) for i < r(i) from entry 0, a 0 behind them, the
    self-reversed 4i from entry h − 1 downwards, and 0 at entry h. Nothing for bits < 2. */
std::int32_t* rfftBuildBitRevPairs (int bits, std::int32_t* table) noexcept;

/** The tile bit-reversal tables of complex order m: 2^(m − 12) grid entries (i reversed over
    m − 12 bits, times 64), then the pair table of a 12-bit reversal. Every caller passes 6 tile bits. */
std::int32_t* rfftBuildTileBitRevTable (int m, int tileBits, std::int32_t* table) noexcept;

/** The forward and inverse split twiddles of order k in the level's layout, from the sine table of
    order b (stride 2^(b − k)). One-level form: forward (0.5·cos θ, 0.5 − 0.5·sin θ) rounded once
    from double, inverse (cos θ, −sin θ), for bins t = 1 … N/4; two-level form (both directions):
    1024 fine entries (cos θt, −sin θt), then from byte 8192 N/4096 coarse entries of θ1024c. */
float* rfftBuildSplitTwiddlesFwd (const RfftLevelShape& shape, int k, const float* sine, int b, float* table) noexcept;
float* rfftBuildSplitTwiddlesInv (const RfftLevelShape& shape, int k, const float* sine, int b, float* table) noexcept;

/** The radices of the twiddled passes of the iterative transform of complex order m after its
    first radix-4 pass, in pass order; returns their number (at most 14). */
int rfftPassPlan (RfftLevelShape::PassRule rule, int m, int* radices) noexcept;

/** The pass twiddles of complex order m (8·2^m bytes reserved): one block per twiddled pass, k in
    groups of the level's group (or of L when smaller), per group and q = 1 … R − 1 the cosines then
    the negated sines of 2π·q·j/span. Nothing for m ≤ 3. */
float* rfftBuildPassTwiddles (const RfftLevelShape& shape, int m, const float* sine, int b, float* table) noexcept;

/** Everything a recursive order of complex order m needs, from place on: the (tile) bit-reversal
    tables, the innermost leaf's pass twiddles and the tile-pass twiddles, deepest depth first;
    sets passTwiddles, tileTwiddles and workBytes of the record. */
void* rfftBuildRecursiveTables (const RfftLevelShape& shape, RfftSpec* record, int m, const float* sine, int b, void* place) noexcept;

/** A work buffer of `bytes` bytes on a 32-byte boundary; null for bytes ≤ 0 and when memory is
    exhausted. */
void* rfftAllocWork (int bytes) noexcept;

/** Frees a block of rfftAllocWork; null is ignored. */
void rfftFreeWork (void* block) noexcept;

/** 1/√x from the processor's reciprocal-square-root estimate and one Newton step, each step
    rounded to float: within a few ulp, and its last bits may differ between processors. */
float rfftRefinedReciprocalSquareRoot (float x) noexcept;
