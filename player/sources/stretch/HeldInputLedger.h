#pragma once

#include <array>

namespace hrbControllableAudio
{
/** Counts the input samples a time-stretch engine holds beyond the output it gave.

    A block of output stands for its length / stretch input samples, at the stretch it was made
    with. While the stretch stays the same that is the plain running count pulled − output /
    stretch. After a change the engine still plays out what it had made at the old stretch, but
    what it holds unanalysed comes out at the new one, and only the engine knows the split. So two
    bounds are kept: the plain count (everything held at the stretch in force) and a count by runs
    (output consumes the oldest runs of input first, each at the stretch it was pulled at). The
    engine's own count is taken when it lies between them; outside them (an engine may re-place
    its output right after new factors) the plain count stands. While the stretch has not changed
    the bounds are equal and the count is the plain one.

    A fixed number of runs; when all are in use, a new stretch joins the newest run and is counted
    at that run's stretch. Never allocates. */
class HeldInputLedger
{
public:
    /** Nothing held. */
    void clear() noexcept;

    /** The engine took `samples` input samples at this stretch. */
    void pulled (double samples, double stretch) noexcept;

    /** The engine gave `samples` output samples; what they need beyond the held runs counts at
        the stretch in force. */
    void played (double samples, double stretch) noexcept;

    /** The input samples held, given the engine's own count (input pulled − the input position
        of its next output sample): that count when it lies between the two bounds, else the plain
        count. May be negative while an engine's output runs ahead of its input. */
    double held (double engineCount) const noexcept;

    /** All input pulled since the last clear. */
    double pulledSinceClear() const noexcept { return pulledTotal; }

    static constexpr int capacity = 32;

private:
    struct Run
    {
        double samples = 0.0, stretch = 1.0;
    };

    std::array<Run, capacity> runs {};
    int first = 0, count = 0;
    double total = 0.0, plain = 0.0, pulledTotal = 0.0;
};
} // namespace hrbControllableAudio
