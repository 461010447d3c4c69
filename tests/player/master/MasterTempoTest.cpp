/*
 * Two tables pin down the tempo rules. MasterTempo::write holds a tempo within 30 to 300 but lets
 * 0 through, leaves the parameter alone on NaN, and reports true just when the stored value
 * changes. MasterTempo::stretchFactor gives master over output tempo, held within 0.25 to 4, and
 * 1.0 when either tempo is 0 or NaN.
 */
#include "player/master/MasterTempo.h"

#include "framework/handle/ParameterHandles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Counter final : hrbControllableAPI::ParameterChangeListener
{
    void parameterChanged (hrbControllableAPI::ParameterPtr) override { ++count; }
    int count = 0;
};

struct TempoWriteCase
{
    // The value after the write is a number in each row, even where NaN is written, so a plain
    // equality check works; NaN would not equal itself.
    double before, written, after;
    bool notified;
};

TEST (MasterTempo, WritesEveryTempoWithinItsRangeAndNeverANaN)
{
    const TempoWriteCase table[] = {
        { 120, 100, 100, true },
        { 120, 20, 30, true },
        { 120, 400, 300, true },
        { 120, 0, 0, true },
        { 0, 0, 0, false },
        { 120, nan, 120, false },
        { 0, nan, 0, false },
        { 120, -5, 30, true },
        { 120, inf, 300, true },
        { 120, -inf, 30, true },
        { 300, 1e9, 300, false },
        { 30, 30, 30, false },
        { 100, 30.5, 30.5, true },
    };

    for (const auto& c : table)
    {
        hrbControllableHandle::FloatParamDefHandle bpm { "bpm" };
        // The starting tempo is set before the listener is attached, so the counter sees the
        // tested write alone. Writing 1e9 over 300 is held to 300, which changes nothing and must
        // not notify.
        bpm.value.set (c.before);
        Counter counter;
        bpm.getParameter().addListener (&counter, true);

        EXPECT_EQ (MasterTempo::write (bpm.getParameter(), c.written), c.notified) << c.before << " <- " << c.written;
        EXPECT_EQ (bpm.value.get(), c.after) << c.before << " <- " << c.written;
        EXPECT_EQ (counter.count, c.notified ? 1 : 0) << c.before << " <- " << c.written;
        bpm.getParameter().removeListener (&counter, true);
    }
}

TEST (MasterTempo, TheStretchFactorStaysInTheStretcherRangeAndNeutralWithoutBothTempos)
{
    const struct
    {
        // 300 over 50 would be 6 and is held at 4; 30 over 300 would be 0.1 and is held at 0.25.
        double master, output, factor;
    } table[] = {
        { 120, 100, 1.2 },
        { 100, 120, 100.0 / 120.0 },
        { 300, 30, 4.0 },
        { 30, 300, 0.25 },
        { 300, 50, 4.0 },
        { 0, 100, 1.0 },
        { 100, 0, 1.0 },
        { 0, 0, 1.0 },
        { nan, 100, 1.0 },
        { 100, nan, 1.0 },
    };

    for (const auto& c : table)
        EXPECT_DOUBLE_EQ (MasterTempo::stretchFactor (c.master, c.output), c.factor) << c.master << " / " << c.output;
}
} // namespace
