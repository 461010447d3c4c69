/*
 * Pins down what a value does with what is written to it: conversion from other types, clamping to
 * the limits, matching against the choices, and the decision whether listeners are told. A write
 * returns 0 when it is accepted, even if the number was clamped or the text could not be read, and
 * a modifier's own status when it is refused. Many tests compare listener counts before and after
 * a step, because set-up writes can notify too. The last test covers the lists, whose calls report
 * a bad index or a foreign entry with 1 and leave the list as it was.
 */
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/TestModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::RecordingListener;

/** A parameter with a synchronous recording listener, removed again at the end. */
struct Observed
{
    explicit Observed (ParameterDefPtr observedParameter) : parameter (std::move (observedParameter))
    {
        // Uses the member, since the constructor's argument has been moved from and is empty by
        // now.
        parameter->addListener (&listener, true);
    }

    // The body runs before the members are destroyed, so parameter and listener are both still
    // alive here.
    ~Observed() { parameter->removeListener (&listener, true); }

    ParameterValue& value() const { return *parameter->getValue(); }

    ParameterDefPtr parameter;
    RecordingListener listener;
};

TEST (ParameterValue, IntLimitsClampPresentedValuesButNotTheLimitsThemselves)
{
    Observed count (ParameterTypes::intType().createParameter ("count"));
    count.parameter->getMinimum()->setFromInt (0);
    count.parameter->getMaximum()->setFromInt (10);
    // Taken after the limits are set, so that only calls caused by writes to the value are
    // compared.
    const int notificationsForLimits = count.listener.count();

    // Clamping is not an error: 15 is stored as 10 and the status is still 0.
    EXPECT_EQ (count.value().setFromInt (15), 0);
    EXPECT_EQ (count.value().getAsInt(), 10);
    EXPECT_EQ (count.listener.count() - notificationsForLimits, 1);

    // The clamped write already left 10 in place, so this one changes nothing and stays silent.
    EXPECT_EQ (count.value().setFromInt (10), 0);
    EXPECT_EQ (count.listener.count() - notificationsForLimits, 1);

    count.value().setFromInt (-3);
    EXPECT_EQ (count.value().getAsInt(), 0);

    // If limits were clamped like values, the old maximum of 10 would hold this back and the range
    // could never grow.
    count.parameter->getMaximum()->setFromInt (20);
    EXPECT_EQ (count.parameter->getMaximum()->getAsInt(), 20);
    count.value().setFromInt (15);
    EXPECT_EQ (count.value().getAsInt(), 15);
}

struct RoundingCase
{
    double written;
    int stored;
};

class DoubleIntoInt : public ::testing::TestWithParam<RoundingCase>
{
};

TEST_P (DoubleIntoInt, RoundsToTheNearestIntegerWithTiesToEven)
{
    auto count = ParameterTypes::intType().createParameter ("count");
    EXPECT_EQ (count->getValue()->setFromDouble (GetParam().written), 0);
    EXPECT_EQ (count->getValue()->getAsInt(), GetParam().stored);
}

// The ties 2.5, 3.5 and -2.5 tell ties-to-even from rounding away from zero, which would give 3, 4
// and -3. The case 2.6 rules out truncation.
INSTANTIATE_TEST_SUITE_P (Table, DoubleIntoInt,
                          ::testing::Values (RoundingCase { 2.4, 2 }, RoundingCase { 2.5, 2 }, RoundingCase { 3.5, 4 },
                                             RoundingCase { -2.5, -2 }, RoundingCase { 2.6, 3 }));

TEST (ParameterValue, TextsConvertIntoNumbersAndBools)
{
    auto level = ParameterTypes::floatType().createParameter ("level");
    // Starts from 4.0 so that the 0.0 read afterwards proves that unreadable text writes a zero
    // instead of leaving the old number.
    level->getValue()->setFromDouble (4.0);
    EXPECT_EQ (level->getValue()->setFromString ("abc"), 0);
    EXPECT_EQ (level->getValue()->getAsDouble(), 0.0);

    auto text = ParameterTypes::stringType().createParameter ("text");
    auto flag = ParameterTypes::boolType().createParameter ("flag");

    for (const char* trueText : { "true", "on", "TRUE" })
    {
        // Reset in each round, so that every text has to set the flag by itself.
        flag->getValue()->setFromBool (false);
        text->getValue()->setFromString (trueText);
        EXPECT_EQ (flag->getValue()->copyFrom (*text->getValue()), 0);
        EXPECT_TRUE (flag->getValue()->getAsBool()) << trueText;
    }

    // The flag is still true from the last round, so the false below comes from this write: the
    // leading blank is not trimmed.
    text->getValue()->setFromString (" true");
    flag->getValue()->copyFrom (*text->getValue());
    EXPECT_FALSE (flag->getValue()->getAsBool());
}

TEST (ParameterValue, UndefinedValueShowsTheUndefinedTextButReadsItsStoredNumber)
{
    auto level = ParameterTypes::floatType().createParameter ("level");
    level->getValue()->setFromDouble (2.5);
    // Only sets a mark. The number stays stored and can still be read, while the text form of a
    // number is hidden.
    level->getValue()->setUndefined();

    EXPECT_TRUE (level->getValue()->isUndefined());
    EXPECT_EQ (level->getValue()->getAsString(), "");
    EXPECT_EQ (level->getValue()->getAsDouble(), 2.5);

    auto text = ParameterTypes::stringType().createParameter ("text");
    text->getValue()->setFromString ("kept");
    text->getValue()->setUndefined();
    // A text value, unlike a number, goes on showing its stored text when marked undefined.
    EXPECT_EQ (text->getValue()->getAsString(), "kept");
}

TEST (ParameterValue, DoubleChoicesMatchWithinToleranceAndSnapToTheNearest)
{
    auto ratio = ParameterTypes::floatType().createParameter ("ratio");
    // Without choices there is nothing to snap to, and the value itself is returned.
    EXPECT_EQ (ratio->getValue()->snapToChoice(), ratio->getValue());

    for (double choice : { 0.1, 0.2, 0.3 })
        ratio->getChoices()->addDouble (choice);

    // Off by 0.00000001, which is within the tolerance, so it counts as the third choice. The 0.31
    // below is off by 0.01 and matches none.
    ratio->getValue()->setFromDouble (0.30000001);
    EXPECT_EQ (ratio->getValue()->getChoiceIndex(), 2);

    ratio->getValue()->setFromDouble (0.31);
    EXPECT_EQ (ratio->getValue()->getChoiceIndex(), -1);
    // Finds the nearest choice, 0.3, and returns that object. The value is not written and keeps
    // its 0.31.
    auto* snapped = ratio->getValue()->snapToChoice();
    ASSERT_NE (snapped, nullptr);
    EXPECT_EQ (snapped, ratio->getChoices()->get (2).get());
    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 0.31);

    // Undefined choices are no candidates. The list is not empty, though, so the answer is null
    // and not the value itself.
    for (auto* choice : ratio->getChoices()->getArray())
        choice->setUndefined();

    EXPECT_EQ (ratio->getValue()->snapToChoice(), nullptr);
}

TEST (ParameterValue, MarkingUndefinedNotifiesEveryTime)
{
    Observed level (ParameterTypes::floatType().createParameter ("level"));
    // The mark is not compared with the previous state, so the second call notifies just like the
    // first.
    level.value().setUndefined();
    level.value().setUndefined();
    EXPECT_EQ (level.listener.count(), 2);

    // The first write of the value already held only clears the mark.
    level.value().setFromDouble (0.0);
    EXPECT_FALSE (level.value().isUndefined());
    EXPECT_EQ (level.listener.count(), 2);
}

TEST (ParameterValue, AssignFromNotifiesOnceWithEveryEntryInPlace)
{
    auto source = ParameterTypes::floatListType().createParameter ("source");
    source->getValueList()->addDouble (1.0);
    source->getValueList()->addDouble (2.0);

    Observed target (ParameterTypes::floatListType().createParameter ("target"));
    // An old entry that must be gone afterwards: appending would give a size of 3 and not 2.
    target.parameter->getValueList()->addDouble (7.0);
    int sizeSeen = -1;
    // Looks at the list from inside the notification, where a listener must already see both new
    // entries and no half-filled state.
    target.listener.onCall = [&] (Parameter& changed) { sizeSeen = changed.getValueList()->size(); };
    const int before = target.listener.count();

    EXPECT_EQ (target.parameter->getValueList()->assignFrom (*source->getValueList()), 0);

    EXPECT_EQ (target.listener.count() - before, 1);
    EXPECT_EQ (sizeSeen, 2);
    EXPECT_DOUBLE_EQ (target.parameter->getValueList()->get (1)->getAsDouble(), 2.0);
}

TEST (ParameterValue, RefusedWritesReportTheirStatusWhateverTheSourceType)
{
    Observed level (ParameterTypes::floatType().createParameter ("level"));
    level.value().setFromDouble (1.0);
    level.parameter->setValueModifier (new vendril::test::RefusingModifier (7));
    const int before = level.listener.count();

    // Integers, bools and texts are converted first, but they have to end at the same modifier and
    // return its 7 unchanged.
    EXPECT_EQ (level.value().setFromDouble (2.0), 7);
    EXPECT_EQ (level.value().setFromInt (2), 7);
    EXPECT_EQ (level.value().setFromBool (true), 7);
    EXPECT_EQ (level.value().setFromString ("2"), 7);
    EXPECT_EQ (level.value().getAsDouble(), 1.0);
    EXPECT_EQ (level.listener.count(), before);
}

TEST (ParameterValue, TextLimitsClampLexicallyByCodePoint)
{
    auto text = ParameterTypes::stringType().createParameter ("text");
    text->getMinimum()->setFromString ("b");
    text->getMaximum()->setFromString ("d");

    // "B" has a lower code point than "b" and is therefore raised to the minimum; a comparison
    // ignoring case would keep it. "cz" stays, as it sorts before "d" despite its length.
    const std::pair<const char*, const char*> cases[] = { { "a", "b" }, { "e", "d" }, { "c", "c" }, { "B", "b" }, { "cz", "cz" } };

    for (const auto& [written, stored] : cases)
    {
        text->getValue()->setFromString (written);
        EXPECT_EQ (text->getValue()->getAsString(), stored) << written;
    }
}

TEST (ParameterValue, NaNIsNeverClampedAndAlwaysNotifies)
{
    Observed level (ParameterTypes::floatType().createParameter ("level"));
    level.parameter->getMinimum()->setFromDouble (0.0);
    level.parameter->getMaximum()->setFromDouble (1.0);
    const int before = level.listener.count();

    // NaN is neither below the minimum nor above the maximum, so no limit applies. It is also
    // unequal to itself, so the second write still counts as a change.
    level.value().setFromDouble (std::numeric_limits<double>::quiet_NaN());
    level.value().setFromDouble (std::numeric_limits<double>::quiet_NaN());

    EXPECT_TRUE (std::isnan (level.value().getAsDouble()));
    EXPECT_EQ (level.listener.count() - before, 2);
}

TEST (ParameterValueList, IndexErrorsAndStrangersChangeNothing)
{
    auto parameter = ParameterTypes::intListType().createParameter ("steps");
    auto* list = parameter->getValueList();
    EXPECT_EQ (list->addInt (3), 0);
    EXPECT_EQ (list->addString ("4"), 0);
    // Belongs to the parameter and has the right role, but is not in the list, so removing it must
    // fail.
    auto stranger = ParameterTypes::intType().createZeroValue (parameter.get(), listEntryRole);

    EXPECT_EQ (list->get (-1), nullptr);
    EXPECT_EQ (list->get (2), nullptr);
    // The index equals the size, and setAt() does not append.
    EXPECT_EQ (list->setAt (2, *stranger), 1);
    EXPECT_EQ (list->removeAt (-1), 1);
    EXPECT_EQ (list->remove (stranger.get()), 1);
    ASSERT_EQ (list->size(), 2);

    // The entry 3 now reads as the stranger's 0, and the size stays 2.
    EXPECT_EQ (list->setAt (0, *stranger), 0);
    EXPECT_EQ (list->get (0)->getAsInt(), 0);
    // Removal goes by the object and not by its number, so the entry to remove is fetched from the
    // list first.
    EXPECT_EQ (list->remove (list->get (1).get()), 0);
    EXPECT_EQ (list->size(), 1);
    EXPECT_EQ (list->getRole(), listEntryRole);
    EXPECT_EQ (list->getParameter(), parameter.get());
}
} // namespace
