#pragma once

#include <cstddef>
#include <cstdint>

/** The record of one real FFT: its order, its scaling and pointers to the tables the transforms of
    its level read. Init builds it, and every table behind it, inside the caller's specification
    buffer from the first 32-byte boundary; nothing in it points anywhere else, so the buffer can
    be copied to nowhere but may be freed at any time after the last transform. A record is
    read-only once init has returned and is used only with the level that built it. */
struct RfftSpec
{
    /** 6 in a usable record, 0 after init refused the flag. */
    std::int32_t tag;
    std::int32_t order;
    std::int32_t forwardScaled;
    std::int32_t inverseScaled;
    /** 1/N (flags 1 and 2), ≈ 1/√N (flag 4) or 0 (flag 8). */
    float scale;
    /** Stored as init received it; no transform reads it. */
    std::int32_t hint;
    /** Bytes of work buffer one transform needs; 0 when it needs none. */
    std::int32_t workBytes;
    std::int32_t reserved0;
    void* reserved1;
    /** The bit-reversal table, or the tile bit-reversal tables of a recursive order. */
    std::int32_t* bitRevTable;
    /** The pass twiddles of the iterative transform (of the innermost leaf for a recursive order). */
    float* passTwiddles;
    void* reserved2[2];
    float* splitTwiddlesFwd;
    float* splitTwiddlesInv;
    void* reserved3[3];
    /** The tile-pass twiddles of the recursive transform, by recursion depth. */
    float* tileTwiddles[3];
};

static_assert (sizeof (RfftSpec) == 136, "the record is 136 bytes");
static_assert (offsetof (RfftSpec, workBytes) == 24 && offsetof (RfftSpec, bitRevTable) == 40
                   && offsetof (RfftSpec, passTwiddles) == 48 && offsetof (RfftSpec, splitTwiddlesFwd) == 72
                   && offsetof (RfftSpec, splitTwiddlesInv) == 80 && offsetof (RfftSpec, tileTwiddles) == 112,
               "the fields keep their byte offsets");

/** The tag of a record that init completed. */
constexpr std::int32_t rfftSpecReadyTag = 6;

/** Bytes the record occupies in front of its tables. */
constexpr int rfftSpecBytes = 136;

/** The scaling flags of init. */
namespace RfftFlag
{
constexpr int scaleForward = 1;
constexpr int scaleInverse = 2;
constexpr int scaleBothBySquareRoot = 4;
constexpr int noScaling = 8;
} // namespace RfftFlag

/** Largest order a record is built for (2^29 points). */
constexpr int rfftLargestOrder = 29;
