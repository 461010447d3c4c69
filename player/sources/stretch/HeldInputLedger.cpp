#include "player/sources/stretch/HeldInputLedger.h"

#include <algorithm>

namespace hrbControllableAudio
{
void HeldInputLedger::clear() noexcept
{
    first = count = 0;
    total = plain = pulledTotal = 0.0;
}

void HeldInputLedger::pulled (double samples, double stretch) noexcept
{
    total += samples;
    plain += samples;
    pulledTotal += samples;

    if (count > 0)
    {
        auto& newest = runs[static_cast<size_t> ((first + count - 1) % capacity)];

        // A run that is used up or overdrawn is the plain running count: it takes the new stretch.
        if (newest.stretch == stretch || count == capacity || (count == 1 && newest.samples <= 0.0))
        {
            newest.samples += samples;
            newest.stretch = count == capacity ? newest.stretch : stretch;
            return;
        }
    }

    runs[static_cast<size_t> ((first + count) % capacity)] = { samples, stretch };
    ++count;
}

void HeldInputLedger::played (double samples, double stretch) noexcept
{
    plain -= samples / stretch;
    double output = samples;

    // The oldest runs first, each at the stretch it was pulled at; the newest run stays even when
    // used up, so that the count may run below 0 at the stretch in force.
    while (output > 0.0 && count > 0)
    {
        auto& oldest = runs[static_cast<size_t> (first)];
        const double available = std::max (0.0, oldest.samples) * oldest.stretch;

        if (count == 1 || available > output)
        {
            const double taken = std::min (output, available);
            oldest.samples -= taken / oldest.stretch + (output - taken) / stretch;
            total -= taken / oldest.stretch + (output - taken) / stretch;
            return;
        }

        output -= available;
        total -= std::max (0.0, oldest.samples);
        first = (first + 1) % capacity;
        --count;
    }

    total -= output / stretch;
}

double HeldInputLedger::held (double engineCount) const noexcept
{
    return engineCount >= std::min (plain, total) && engineCount <= std::max (plain, total) ? engineCount : plain;
}
} // namespace hrbControllableAudio
