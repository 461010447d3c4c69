#pragma once

#include "dsp/vector/ops/VectorOpTable.h"

#include <atomic>
#include <mutex>
#include <vector>

/** One processor level that the build provides: its level number, the CpuFlag the processor
    must report for it (0 for the plain level) and its filled table. */
struct VectorLevelBinding
{
    int level;
    int requiredCpuFlag;
    const VectorOpTable* ops;
};

/** Chooses, once, the best vector level that the processor supports and the build provides, and
    hands out its table. A later selection with a lower cap selects again; nothing ever raises
    the level. Reading the level and the table is lock-free; selections are serialised, and the
    level and its table change together, so a reader never sees a mixed table. */
class VectorLevelSelector
{
public:
    /** `built` must hold the plain level; `detectFlags` reports the processor's CpuFlag bits. */
    VectorLevelSelector (std::vector<VectorLevelBinding> built, int (*detectFlags)());

    /** Fills the table at the best level not above `cap` (a negative cap means the best level).
        Returns at once when a table is filled and the cap is not below its level. */
    void select (int cap);

    /** The selected level, VectorLevel::none before the first selection. */
    int level() const noexcept { return current.load (std::memory_order_acquire)->level; }

    /** The selected table; an unfilled table (every slot null) before the first selection. */
    const VectorOpTable& ops() const noexcept { return *current.load (std::memory_order_acquire)->ops; }

    /** The level that a processor reporting `cpuFlags` gets under `cap` from the built levels:
        the first of AVX, SSE4, SSE3 and SSE2 that the flags report, the cap allows and the build
        provides, else plain. */
    const VectorLevelBinding& choose (int cpuFlags, int cap) const;

private:
    std::vector<VectorLevelBinding> built;
    int (*detectFlags)();
    std::mutex selecting;
    std::atomic<const VectorLevelBinding*> current;
};
