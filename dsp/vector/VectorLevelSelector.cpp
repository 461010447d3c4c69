/*
 * Keeps the built levels sorted from highest to lowest and publishes the chosen one through a
 * single atomic pointer to its binding. Selection tests once without the lock and again under it,
 * so a thread that waited does not repeat finished work.
 */
#include "dsp/vector/VectorLevelSelector.h"

#include "dsp/vector/VectorLevel.h"

#include <algorithm>
#include <stdexcept>

namespace
{
const VectorOpTable unfilledTable {};
const VectorLevelBinding unselected { VectorLevel::none, 0, &unfilledTable };
} // namespace

VectorLevelSelector::VectorLevelSelector (std::vector<VectorLevelBinding> builtLevels, int (*detect)())
    : built (std::move (builtLevels)), detectFlags (detect), current (&unselected)
{
    // Descending order lets choose return its first match and puts the plain level last, where the
    // check below and the fallback expect it.
    std::sort (built.begin(), built.end(),
               [] (const VectorLevelBinding& a, const VectorLevelBinding& b) { return a.level > b.level; });

    if (built.empty() || built.back().level != VectorLevel::plain)
        throw std::logic_error ("the plain vector level must be built");
}

void VectorLevelSelector::select (int cap)
{
    if (cap < 0)
        cap = VectorLevel::best;

    // The filled test forces the first selection, because level -1 would pass the cap test. With
    // level 6 selected, cap 4 selects again; a later cap 6 then keeps level 4.
    const auto alreadySelected = [this, cap] {
        const VectorLevelBinding* selected = current.load (std::memory_order_acquire);
        return selected->ops->filled && cap >= selected->level;
    };

    if (alreadySelected())
        return;

    const std::lock_guard<std::mutex> lock (selecting);
    if (! alreadySelected())
        current.store (&choose (detectFlags(), cap), std::memory_order_release);
}

const VectorLevelBinding& VectorLevelSelector::choose (int cpuFlags, int cap) const
{
    for (const auto& binding : built)
    {
        const bool supported = binding.requiredCpuFlag == 0 || (cpuFlags & binding.requiredCpuFlag) != 0;
        if (supported && binding.level <= cap)
            return binding;
    }
    return built.back();
}
