/*
 * Compares the short ways to a value, the shortcut values, handles and wrappers, with the value
 * objects they stand for. A shortcut binds to the stored number at the end of a forwarding chain
 * and applies the modifiers of each level itself, so its results have to match those of the
 * outermost value object. Writes through it must still notify listeners, refresh the choice index
 * and do so without allocating. A chain that does not end in a stored value of the shortcut's own
 * type leaves it unbound, in which case it reads as zero or false and ignores writes.
 */
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/converters/InversionValueModifier.h"
#include "framework/lib/converters/LogarithmicValueModifier.h"
#include "framework/lib/values/DynamicParameterValue.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/TestModifiers.h"
#include "tests/support/AllocationCounter.h"

#include <functional>
#include <vector>

#include <cmath>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::pumpMessagesUntil;
using vendril::test::RecordingListener;
using vendril::test::runOnWorker;

class ShortcutValues : public vendril::test::AsyncUpdatesFixture
{
protected:
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
};

TEST_F (ShortcutValues, ReadTheStoredValueAtOnceAndNotifyOnlyRealChanges)
{
    hrbControllableLib::FloatShortcutValue shortcut (*gain->getValue());
    RecordingListener listener;
    gain->addListener (&listener, true);

    // The shortcut was made before this write and must see it without being told.
    gain->getValue()->setFromDouble (0.75);
    EXPECT_EQ (shortcut.get(), 0.75);

    shortcut.set (0.25);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.25);
    // One call for the write through the value object and one for the write through the shortcut.
    // Repeating 0.25 below adds none.
    EXPECT_EQ (listener.count(), 2);

    shortcut.set (0.25);
    EXPECT_EQ (listener.count(), 2);

    gain->removeListener (&listener, true);
}

TEST_F (ShortcutValues, FollowForwardingValuesToTheOtherParameterWithItsModifiers)
{
    // gainDb holds no number of its own: reading and writing it ends in the value of gain.
    auto gainDb = gain->createForwardingCopy ("gainDb", nullptr);
    // Presents the stored factor as 20 times its decimal logarithm, so -6.0206 stands for a stored
    // 0.5.
    gainDb->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    hrbControllableLib::FloatShortcutValue shortcut (*gainDb->getValue());
    RecordingListener gainListener, dbListener;
    gain->addListener (&gainListener, true);
    gainDb->addListener (&dbListener, false);

    // The synchronous listener on gain is called during this write. The asynchronous one on gainDb
    // has to wait until messages are pumped and is then called on this thread.
    runOnWorker ([&] { shortcut.set (-6.0206); });

    EXPECT_NEAR (gain->getValue()->getAsDouble(), 0.5, 1e-6);
    EXPECT_EQ (gainListener.count(), 1);
    EXPECT_NEAR (shortcut.get(), -6.0206, 1e-4);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dbListener.count() > 0; }));
    EXPECT_EQ (dbListener.recorded()[0].thread, std::this_thread::get_id());

    gain->removeListener (&gainListener, true);
    gainDb->removeListener (&dbListener, false);
}

/** A forwarding chain of one, two or three levels, with the modifier of each level from the
    outermost to the stored value (null for none). */
struct ModifiedChain
{
    const char* name;
    // Functions that make modifiers, not modifiers, as the table is shared while each test needs
    // objects of its own. A null entry becomes an empty function.
    std::vector<std::function<ValueModifier*()>> modifiers;
};

// GoogleTest finds this by its argument type and prints the name; otherwise it would fall back to
// dumping the bytes of the struct.
void PrintTo (const ModifiedChain& chain, std::ostream* out) { *out << chain.name; }

class ShortcutOverModifiedLevels : public ::testing::TestWithParam<ModifiedChain>
{
protected:
    ShortcutOverModifiedLevels()
    {
        const auto& modifiers = GetParam().modifiers;
        stored = ParameterTypes::floatType().createParameter ("stored");
        outermost = stored;

        // Builds from the stored value outwards, so it runs through the list backwards. For
        // inversion, tripling, logarithmic, the stored parameter gets the logarithm, a copy
        // forwarding to it gets the tripling, and a copy of that copy gets the inversion.
        for (int level = static_cast<int> (modifiers.size()); --level >= 0;)
        {
            // The last entry describes the stored parameter itself. Only the levels above it need
            // a forwarding copy.
            if (level < static_cast<int> (modifiers.size()) - 1)
                outermost = outermost->createForwardingCopy ("level" + juce::String (level), nullptr);

            if (modifiers[static_cast<size_t> (level)] != nullptr)
                outermost->setValueModifier (modifiers[static_cast<size_t> (level)]());
        }
    }

    ParameterDefPtr stored, outermost;
};

const auto logarithmic = [] { return new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0); };
const auto tripling = [] { return new vendril::test::ScalingModifier (3.0); };
const auto inversion = [] { return new hrbControllableLib::InversionValueModifier(); };

// Logarithm and tripling appear in both orders because the order matters: a stored 0.5 gives about
// 3.52 when tripled first and about -18.06 when tripled last. The final argument names each test
// after its chain.
INSTANTIATE_TEST_SUITE_P (Levels, ShortcutOverModifiedLevels, ::testing::Values (ModifiedChain { "OneLogarithmic", { logarithmic } }, ModifiedChain { "LogarithmicOverTripled", { logarithmic, tripling } }, ModifiedChain { "TripledOverLogarithmic", { tripling, logarithmic } }, ModifiedChain { "LogarithmicOverUnmodifiedOverInverted", { logarithmic, nullptr, inversion } }, ModifiedChain { "InvertedOverTripledOverLogarithmic", { inversion, tripling, logarithmic } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_P (ShortcutOverModifiedLevels, ReadsAndWritesExactlyWhatTheValueObjectDoes)
{
    hrbControllableLib::FloatShortcutValue shortcut (*outermost->getValue());

    for (double raw : { 0.05, 0.5, 2.0, 40.0 })
    {
        stored->getValue()->setFromDouble (raw);
        // The value object's own reading serves as the reference, so the test needs no formula for
        // the chains.
        const double presented = outermost->getValue()->getAsDouble();
        EXPECT_NEAR (shortcut.get(), presented, 1e-9 * std::abs (presented)) << "stored " << raw;

        // The modifiers round-trip to about seven digits.
        stored->getValue()->setFromDouble (1.0);
        // The stored value was just set to 1.0, so raw can only come back through this write.
        shortcut.set (presented);
        EXPECT_NEAR (outermost->getValue()->getAsDouble(), presented, 1e-6 * std::abs (presented));
        EXPECT_NEAR (stored->getValue()->getAsDouble(), raw, 1e-6 * raw) << "presented " << presented;
    }
}

TEST_F (ShortcutValues, IntWritesRefreshTheChoiceIndex)
{
    auto mode = ParameterTypes::intType().createParameter ("mode");

    for (int choice : { 0, 5, 9 })
        mode->getChoices()->addInt (choice);

    hrbControllableLib::IntShortcutValue shortcut (*mode->getValue());
    // The write bypasses the value object, so the shortcut has to see to the index itself: 9 is
    // the third choice, and 4 is none.
    shortcut.set (9);
    EXPECT_EQ (mode->getValue()->getChoiceIndex(), 2);
    shortcut.set (4);
    EXPECT_EQ (mode->getValue()->getChoiceIndex(), -1);
}

/** Always answers true, refuses writes. */
struct ConstantProvider final : public hrbControllableLib::DynamicValueProvider<bool>
{
    int getValue (ParameterValue*, bool& value) override
    {
        value = true;
        return 0;
    }
};

TEST_F (ShortcutValues, ChainsEndingInADynamicValueOrAnotherTypeStayUnbound)
{
    auto flag = ParameterTypes::boolType().createParameter ("flag");
    ConstantProvider provider;
    // Created for flag but not installed in it, so flag keeps its stored value, which the checks
    // below use to show that nothing got through.
    hrbControllableAPI::ParameterValuePtr dynamic (new hrbControllableLib::DynamicBoolParameterValue (flag.get(), &provider, false));
    hrbControllableLib::BoolShortcutValue onDynamic (*dynamic);
    EXPECT_FALSE (onDynamic.isBound());
    // The provider would answer true. False shows that an unbound shortcut does not ask it.
    EXPECT_FALSE (onDynamic.get());
    RecordingListener flagListener;
    flag->addListener (&flagListener, true);
    onDynamic.set (true);
    EXPECT_FALSE (flag->getValue()->getAsBool());
    EXPECT_FALSE (onDynamic.get());
    EXPECT_EQ (flagListener.count(), 0);
    flag->removeListener (&flagListener, true);

    // The stored number is a double, and an integer shortcut does not convert: it stays unbound
    // and reads 0.
    hrbControllableLib::IntShortcutValue onDouble (*gain->getValue());
    EXPECT_FALSE (onDouble.isBound());
    EXPECT_EQ (onDouble.get(), 0);

    // Being unbound is not final; a stored integer of the matching type binds the same shortcut.
    onDouble.rebind (*ParameterTypes::intType().createParameter ("n")->getValue());
    EXPECT_TRUE (onDouble.isBound());
}

TEST_F (ShortcutValues, AMillionReadsAndWritesAllocateNothing)
{
    auto gainDb = gain->createForwardingCopy ("gainDb", nullptr);
    gainDb->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    hrbControllableLib::FloatShortcutValue plain (*gain->getValue()), modified (*gainDb->getValue());
    double sum = 0.0;
    // Not zero, so that a worker that never stores its count fails the test.
    std::size_t allocations = 1;

    runOnWorker ([&] {
        const vendril::test::ScopedAllocationCount counter;

        // Four calls per round make up the million. Both shortcuts end in the number stored by
        // gain, one directly and one through the logarithm.
        for (int i = 0; i < 250000; ++i)
        {
            plain.set ((i % 100) * 0.01);
            // Adding up the readings gives them a use, so that the compiler cannot drop the reads.
            sum += plain.get();
            modified.set (-(i % 60));
            sum += modified.get();
        }

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (std::isfinite (sum));
    ParameterTypes::floatType().clearQueue();
}

TEST (ParamDefHandles, WrapTheParametersObjectsAndViewItsStoredWord)
{
    hrbControllableHandle::FloatParamDefHandle handle ("tempo");
    // Setting the default also moves the current value here, while setting the maximum further
    // down leaves it at 3.0.
    handle.defaultValue.set (3.0);
    EXPECT_EQ (handle.get(), 3.0);
    EXPECT_EQ (handle.getParameter().getDefaultValue()->getAsDouble(), 3.0);

    handle.maximum.set (10.0);
    EXPECT_EQ (handle.get(), 3.0);
    EXPECT_EQ (handle.maximum.get(), 10.0);

    handle.set (4.5);
    // Points at the stored number itself, so a write through the handle can be read from it
    // without going through the value object.
    ASSERT_NE (handle.getDirect(), nullptr);
    EXPECT_EQ (handle.getDirect()->load(), 4.5);

    // Asking for entry 4 of an empty list fills it up to five entries. entryWrapper (6) likewise
    // extends it to seven and keeps the 2.0 already written.
    handle.choices.entryAt (4).set (2.0);
    EXPECT_EQ (handle.choices.size(), 5);
    EXPECT_EQ (handle.choices.entry (4).get(), 2.0);
    handle.choices.entryWrapper (6).set (1.5);
    EXPECT_EQ (handle.choices.size(), 7);
    EXPECT_EQ (handle.choices.entry (6).get(), 1.5);
    EXPECT_EQ (handle.choices.entryWrapper (4).get(), 2.0);

    // The pointer from createParameter() is gone after this statement, so the lines below rely on
    // the handle keeping the parameter alive.
    hrbControllableHandle::FloatParamDefHandle list (*ParameterTypes::floatListType().createParameter ("slices"));
    // A list has no single stored number to point at, hence null.
    EXPECT_EQ (list.getDirect(), nullptr);
    list.getParameterDef().getValueList()->addDouble (0.5);
    EXPECT_EQ (list.listEntry (0).get(), 0.5);

    hrbControllableHandle::BoolParamDefHandle flag (*ParameterTypes::boolType().createParameter ("flag"));
    flag.set (true);
    EXPECT_TRUE (flag.getDirect()->load());
}

TEST (ValueWrappers, ForwardingMakesTwoWrappersShareOneStoredValue)
{
    auto source = ParameterTypes::floatType().createParameter ("source");
    auto follower = ParameterTypes::floatType().createParameter ("follower");
    hrbControllableHandle::FloatValueWrapper sourceValue (*source->getValue(), false), followerValue (*follower->getValue(), false);

    // From here on the follower has no number of its own, and the 0.4 written to it arrives in
    // source.
    followerValue.forwardTo (sourceValue);
    followerValue.set (0.4);

    EXPECT_EQ (source->getValue()->getAsDouble(), 0.4);
    // The wrapper and its parameter must still agree on the value object after the forwarding, or
    // later writes through the two would part ways.
    EXPECT_EQ (follower->getValue(), followerValue.getValueObject());
    EXPECT_EQ (follower->getValue()->getAsDouble(), 0.4);
}
} // namespace
