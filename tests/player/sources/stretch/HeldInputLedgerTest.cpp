#include "player/sources/stretch/HeldInputLedger.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using hrbControllableAudio::HeldInputLedger;

/** Blocks of 128 output samples, each pulling its need at its stretch; then the engine's count. */
struct LedgerCase
{
    const char* name;
    std::vector<double> stretches; // one per block
    double engineCount;
    double expected;
};

/** Ten blocks at 1.25, then ten at 0.8. */
std::vector<double> fasterAfterTen()
{
    std::vector<double> stretches (10, 1.25);
    stretches.resize (20, 0.8);
    return stretches;
}

class HeldInputLedgerCases : public ::testing::TestWithParam<LedgerCase>
{
};

TEST_P (HeldInputLedgerCases, TakesTheEnginesCountOnlyBetweenThePlainAndTheRunCounts)
{
    HeldInputLedger ledger;
    // A first pull of 3000 samples ahead, as an engine's start needs, then one block's need each.
    ledger.pulled (3000.0, GetParam().stretches.front());
    for (const double stretch : GetParam().stretches)
    {
        ledger.pulled (128.0 / stretch, stretch);
        ledger.played (128.0, stretch);
    }
    EXPECT_NEAR (ledger.held (GetParam().engineCount), GetParam().expected, 1e-9);
}

// Ten blocks at 1.25, then ten at 0.8: 3000 held at 1.25 stand for 3750 output samples, of which
// the ten later blocks play 1280 at 1.25 (1024 input) where the plain count takes 1600: the
// count by runs is 576 above the plain 3000.
INSTANTIATE_TEST_SUITE_P (
    Cases, HeldInputLedgerCases,
    ::testing::Values (LedgerCase { "aSteadyStretchIsThePlainCount", std::vector<double> (20, 1.25), 2000.0, 3000.0 },
                       LedgerCase { "theEnginesCountBetweenTheBounds", fasterAfterTen(), 3300.0, 3300.0 },
                       LedgerCase { "justBelowTheCountByRuns", fasterAfterTen(), 3575.5, 3575.5 },
                       LedgerCase { "aCountAboveTheBoundsIsNotTaken", fasterAfterTen(), 3576.5, 3000.0 },
                       LedgerCase { "aCountBelowTheBoundsIsNotTaken", fasterAfterTen(), 2999.5, 3000.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (HeldInputLedger, ClearForgetsTheRunsAndTheInputPulled)
{
    HeldInputLedger ledger;
    ledger.pulled (500.0, 2.0);
    ledger.played (128.0, 0.5);
    ledger.clear();
    EXPECT_EQ (ledger.pulledSinceClear(), 0.0);
    ledger.pulled (100.0, 1.0);
    ledger.played (40.0, 1.0);
    EXPECT_EQ (ledger.held (1000.0), 60.0);
    EXPECT_EQ (ledger.pulledSinceClear(), 100.0);
}
} // namespace
