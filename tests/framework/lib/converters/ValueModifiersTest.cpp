/*
 * Checks value modifiers, which stand between the value a parameter stores and the one it
 * presents. The tests share one method: while a modifier is set, reads and writes use the
 * presented value, and setting a null modifier uncovers what was really stored. Covered are
 * logarithmic gain, decibels with a floor, inversion, and the choice of whether a modifier also
 * applies to a parameter's limits.
 */
#include "framework/lib/converters/DecibelValueModifier.h"
#include "framework/lib/converters/InversionValueModifier.h"
#include "framework/lib/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

// The modifier is passed on as a raw pointer and not deleted here. It is set while the value is
// still the initial 0, so that is the first stored value it presents.
ParameterDefPtr gainWith (ValueModifier* modifier)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    gain->setValueModifier (modifier);
    return gain;
}

struct StoredPresented
{
    double stored;
    double presented;
};

class LogarithmicGain : public ::testing::TestWithParam<StoredPresented>
{
};

TEST_P (LogarithmicGain, PresentsDecibelsOfTheStoredGain)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    // Written before the modifier is set, so the number goes into the store unchanged.
    gain->getValue()->setFromDouble (GetParam().stored);
    // Base 10, factor 20 and reference 1 give 20 * log10 (stored): a stored 2 presents about
    // 6.0206.
    gain->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    EXPECT_NEAR (gain->getValue()->getAsDouble(), GetParam().presented, 1e-4);
}

// The logarithm of 0 has no finite value, so a stored 0 presents -320 instead.
INSTANTIATE_TEST_SUITE_P (Table, LogarithmicGain,
                          ::testing::Values (StoredPresented { 1.0, 0.0 }, StoredPresented { 2.0, 6.0206 },
                                             StoredPresented { 0.0, -320.0 }, StoredPresented { 0.5, -6.0206 }));

TEST (LogarithmicValueModifier, StoresPresentedDecibelsAsGainInSinglePrecision)
{
    auto gain = gainWith (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    // Writing runs the formula backwards: -6.0206 / 20 is -0.30103, and 10 to that power is 0.5.
    gain->getValue()->setFromDouble (-6.0206);
    gain->setValueModifier (nullptr);
    // The tolerance allows for the single precision of the stored gain.
    EXPECT_NEAR (gain->getValue()->getAsDouble(), 0.5, 1e-6);

    auto steps = ParameterTypes::intType().createParameter ("steps");
    // With base 2 and factor 1 a presented 5 is stored as 2 to the power of 5, which is 32, and
    // reads back as log2 (32) = 5.
    steps->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (2.0, 1.0, 1.0));
    steps->getValue()->setFromInt (5);
    EXPECT_EQ (steps->getValue()->getAsInt(), 5);
    steps->setValueModifier (nullptr);
    EXPECT_EQ (steps->getValue()->getAsInt(), 32);
}

TEST (DecibelValueModifier, HoldsPresentedValuesAtTheFloorAndStoresZeroThere)
{
    auto gain = gainWith (new hrbControllableLib::DecibelValueModifier (-80.0, 20.0, 1.0));
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), -80.0) << "a stored 0 presents the floor";

    gain->getValue()->setFromDouble (-6.0206);
    EXPECT_NEAR (gain->getValue()->getAsDouble(), -6.0206, 1e-4);

    // The floor itself has to store exactly 0, although the plain formula would give 0.0001 for
    // -80.
    for (double atOrBelow : { -80.0, -200.0 })
    {
        gain->getValue()->setFromDouble (atOrBelow);
        gain->setValueModifier (nullptr);
        EXPECT_EQ (gain->getValue()->getAsDouble(), 0.0);
        // Looking at the stored value took the modifier off, so the next round needs a new one.
        gain->setValueModifier (new hrbControllableLib::DecibelValueModifier (-80.0, 20.0, 1.0));
    }

    auto level = ParameterTypes::intType().createParameter ("level");
    level->setValueModifier (new hrbControllableLib::DecibelValueModifier (-80.0, 20.0, 1.0));
    // Ints are held at the floor too, so the -90 written is presented as -80.
    level->getValue()->setFromInt (-90);
    EXPECT_EQ (level->getValue()->getAsInt(), -80);
}

TEST (InversionValueModifier, InvertsBoolsBothWaysAndDoublesAsReciprocals)
{
    auto flag = ParameterTypes::boolType().createParameter ("flag");
    flag->setValueModifier (new hrbControllableLib::InversionValueModifier());
    EXPECT_TRUE (flag->getValue()->getAsBool()) << "stored false presents true";

    // Writing a presented true stores false, which shows once the modifier is gone.
    flag->getValue()->setFromBool (true);
    EXPECT_TRUE (flag->getValue()->getAsBool());
    flag->setValueModifier (nullptr);
    EXPECT_FALSE (flag->getValue()->getAsBool());

    auto ratio = gainWith (new hrbControllableLib::InversionValueModifier());
    // A presented 4 is stored as 1 / 4 and inverted again on reading.
    ratio->getValue()->setFromDouble (4.0);
    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 4.0);
    ratio->setValueModifier (nullptr);
    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 0.25);
}

// Whether a modifier applies depends on the role of the value object it is asked about. Without an
// override the limits are included.
TEST (ValueModifier, AppliesToLimitsAsItSays)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    const hrbControllableLib::InversionValueModifier modifier;
    EXPECT_TRUE (modifier.appliesTo (*gain->getValue()));
    EXPECT_TRUE (modifier.appliesTo (*gain->getMaximum()));

    /** Leaves the limits alone. */
    struct ValuesOnly final : public hrbControllableLib::ValueModifierImpl
    {
        // Excludes the minimum and the maximum; the current value and the default are still
        // modified.
        bool appliesToLimits() const override { return false; }
    };

    const ValuesOnly valuesOnly;
    EXPECT_TRUE (valuesOnly.appliesTo (*gain->getValue()));
    EXPECT_TRUE (valuesOnly.appliesTo (*gain->getDefaultValue()));
    EXPECT_FALSE (valuesOnly.appliesTo (*gain->getMinimum()));
    EXPECT_FALSE (valuesOnly.appliesTo (*gain->getMaximum()));
}
} // namespace
