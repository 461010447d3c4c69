/*
 * Limits tempos, stores them in parameters and derives the stretch factor from a pair of them.
 */
#include "player/master/MasterTempo.h"

#include "framework/lib/values/StoredWord.h"

#include <algorithm>
#include <cmath>

namespace MasterTempo
{
double limit (double bpm) noexcept
{
    return bpm == 0.0 || std::isnan (bpm) ? bpm : std::clamp (bpm, minimumBpm, maximumBpm);
}

bool write (hrbControllableAPI::Parameter& bpm, double value)
{
    auto* word = hrbControllableLib::storedWordOf<double> (*bpm.getValue());
    const double limited = limit (value);

    if (word == nullptr || std::isnan (limited))
        return false;

    // An equal value ends here without a notification, so listeners that write tempos back cannot
    // go round forever. 400 written after 500 counts as unchanged too, since both are stored as
    // 300.
    if (word->exchange (limited) == limited)
        return false;

    bpm.notifyListeners (false);
    return true;
}

double stretchFactor (double master, double output) noexcept
{
    // NaN fails both comparisons, so an unknown tempo on either side keeps the factor neutral.
    if (! (master > 0.0 && output > 0.0))
        return 1.0;

    // Master 120 over output 100 gives 1.2; 300 over 30 would give 10 and is held to 4.
    return std::clamp (master / output, minimumStretch, maximumStretch);
}
} // namespace MasterTempo
