/*
 * Checks two parts of the time-stretch logic on bare parameters, without a loop around them. A
 * table drives TimeStretchTypeListener, which keeps the stretch type, the engine mode and the
 * resampling mode consistent: a case sets the starting values, builds the listener, applies its
 * writes in order and compares the three end values. Updates arrive through the message queue, so
 * messages are pumped after construction and after each write. A second test evaluates
 * ResamplingSliceSumProvider on several lists of ratios.
 */
#include "player/loop/ResamplingSliceSumProvider.h"
#include "player/loop/TimeStretchTypeListener.h"

#include "framework/api/ParameterValueList.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using hrbControllableLib::ParameterTypes;

/** One write: to 'T' ("timeStretchType"), 'K' ("kelvaneProcMode") or 'M' ("resamplingMode"). */
struct Write
{
    char parameter;
    const char* value;
};

struct CouplingCase
{
    const char* name;
    const char* type;
    const char* engineMode;
    int mode;
    std::vector<Write> writes;
    const char* expectedType;
    const char* expectedEngineMode;
    int expectedMode;
};

// GoogleTest prints a failing case through this operator, by its name instead of its raw bytes.
std::ostream& operator<< (std::ostream& stream, const CouplingCase& c) { return stream << c.name; }

class TimeStretchTypeCoupling : public testing::TestWithParam<CouplingCase>
{
protected:
    hrbControllableAPI::ParameterDefPtr type { ParameterTypes::stringType().createParameter ("timeStretchType") };
    hrbControllableAPI::ParameterDefPtr engineMode { ParameterTypes::stringType().createParameter ("kelvaneProcMode") };
    hrbControllableAPI::ParameterDefPtr mode { ParameterTypes::intType().createParameter ("resamplingMode") };

    // Any letter other than 'T' and 'K' selects the resampling mode.
    hrbControllableAPI::Parameter& byLetter (char letter) const { return letter == 'T' ? *type : letter == 'K' ? *engineMode
                                                                                                               : *mode; }
};

TEST_P (TimeStretchTypeCoupling, FollowsTheTableIncludingTheRoundTripsThroughPitchSpeed)
{
    const auto& c = GetParam();
    // Written before the listener exists, so it meets these values as a given state and not as
    // changes.
    type->getValue()->setFromString (c.type);
    engineMode->getValue()->setFromString (c.engineMode);
    mode->getValue()->setFromInt (c.mode);

    const auto listener = std::make_unique<TimeStretchTypeListener> (*type, *engineMode, *mode);
    vendril::test::pumpPendingMessages();

    for (const auto& write : c.writes)
    {
        // Text serves all three parameters: "3" written to the integer parameter reads back as 3.
        byLetter (write.parameter).getValue()->setFromString (write.value);
        // Each write settles before the next one; otherwise mode 3 followed by 0 could reach the
        // listener as a single change.
        vendril::test::pumpPendingMessages();
    }

    EXPECT_EQ (type->getValue()->getAsString(), c.expectedType);
    EXPECT_EQ (engineMode->getValue()->getAsString(), c.expectedEngineMode);
    EXPECT_EQ (mode->getValue()->getAsInt(), c.expectedMode);
}

// Pitch Speed goes together with mode 3. Entering it by type saves the mode, so a start at 2
// returns to 2 on leaving; entering it by writing mode 3 saves nothing, and leaving gives 1. The
// type chosen on leaving gives way to the engine mode: "Pro" ends as "Pro V3". Row names become
// test names, so they may hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P (
    Rows, TimeStretchTypeCoupling,
    testing::Values (
        CouplingCase { "PitchSpeedChosenSavesTheModeAndSetsThree", "Pro V3", "Pro V3", 2, { { 'T', "Pitch Speed" } }, "Pitch Speed", "Pro V3", 3 },
        CouplingCase { "ModeThreeShowsPitchSpeed", "Pro V3", "Pro V3", 1, { { 'M', "3" } }, "Pitch Speed", "Pro V3", 3 },
        CouplingCase { "LeavingByTypeRestoresEngineModeAndSavedMode", "Pro V3", "Pro V3", 2, { { 'T', "Pitch Speed" }, { 'T', "Pro" } }, "Pro V3", "Pro V3", 2 },
        CouplingCase { "LeavingByModeRestoresEngineModeAndSavedMode", "Pro V3", "Pro V3", 2, { { 'T', "Pitch Speed" }, { 'M', "0" } }, "Pro V3", "Pro V3", 2 },
        CouplingCase { "ModeThreeThenZeroGivesTheEngineModeAndSliced", "Efficient V3", "Efficient V3", 2, { { 'M', "3" }, { 'M', "0" } }, "Efficient V3", "Efficient V3", 1 },
        CouplingCase { "ModeThreeThenAnotherTypeGivesTheEngineModeAndSliced", "Pro V3", "Pro V3", 0, { { 'M', "3" }, { 'T', "Efficient" } }, "Pro V3", "Pro V3", 1 },
        CouplingCase { "AnEngineTypeChosenOutsidePitchSpeedSetsTheEngineMode", "Pro V3", "Pro V3", 1, { { 'T', "Efficient" } }, "Efficient", "Efficient", 1 },
        CouplingCase { "AnEngineModeSetOutsidePitchSpeedShowsAsTheType", "Pro V3", "Pro V3", 2, { { 'K', "Transient" } }, "Transient", "Transient", 2 },
        CouplingCase { "TheEngineModeIsLeftAloneWhileInPitchSpeed", "Pro V3", "Pro V3", 2, { { 'T', "Pitch Speed" }, { 'K', "Pro" } }, "Pitch Speed", "Pro", 3 },
        CouplingCase { "ConstructionActsAsATypeChange", "Efficient", "Pro V3", 1, {}, "Efficient", "Efficient", 1 },
        CouplingCase { "ConstructionInPitchSpeedSwitchesTheMode", "Pitch Speed", "Pro V3", 2, {}, "Pitch Speed", "Pro V3", 3 }),
    [] (const testing::TestParamInfo<CouplingCase>& row) { return std::string (row.param.name); });

TEST (ResamplingSliceSum, IsTheMeanOfTheReciprocalRatios)
{
    struct Case
    {
        std::vector<double> ratios;
        double expected;
    };

    // The first row is (1 + 0.5 + 2 + 1) / 4 = 1.125. A zero ratio still counts in the divisor, so
    // the last row is 0.5 / 2 = 0.25.
    const std::vector<Case> cases {
        { { 1.0, 2.0, 0.5, 1.0 }, 1.125 },
        { { 1.0 }, 1.0 },
        { { 0.125, 8.0 }, (8.0 + 0.125) / 2.0 },
        { {}, 0.0 },
        { { 2.0, 0.0 }, 0.25 }, // a ratio of 0 adds nothing instead of infinity
    };

    for (const auto& c : cases)
    {
        hrbControllableAPI::ParameterDefPtr slices (ParameterTypes::floatListType().createParameter ("resamplingRatio.slices"));

        for (const double ratio : c.ratios)
            slices->getValueList()->addDouble (ratio);

        ResamplingSliceSumProvider provider (*slices);
        // Starts at a value no row expects, so the 0 for the empty list has to be written by the
        // provider.
        double sum = -1.0;
        EXPECT_EQ (provider.getValue (nullptr, sum), 0);
        EXPECT_DOUBLE_EQ (sum, c.expected) << c.ratios.size() << " ratios";
        EXPECT_EQ (provider.setValue (nullptr, 2.0), -1) << "read-only";
    }
}
} // namespace
