/*
 * Covers parameters as a whole: what a fresh one holds, how a controllable finds and describes it,
 * what a copy takes along, and how its value and list objects are swapped for others. Limits,
 * choices, list entries and the current value are separate objects reached through the parameter,
 * and several tests check that a change to one of them updates the others. Where notifications
 * matter, a synchronous listener is added after the set-up, so its count covers only the step
 * under test. Replacing calls return 0 on success and 1 when the object is not the parameter's
 * own.
 */
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/TestModifiers.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using vendril::test::RecordingListener;

TEST (Parameter, FreshDoubleParameterHoldsItsZeroDefaultAndDescribesItself)
{
    auto parameter = ParameterTypes::floatType().createParameter ("gain");

    EXPECT_FALSE (parameter->getValue()->isUndefined());
    EXPECT_EQ (parameter->getValue()->getAsDouble(), 0.0);
    EXPECT_EQ (parameter->getDefaultValue()->getAsDouble(), 0.0);
    // An undefined limit means that there is no limit, although the default value itself is
    // defined as 0.
    EXPECT_TRUE (parameter->getMinimum()->isUndefined());
    EXPECT_TRUE (parameter->getMaximum()->isUndefined());
    EXPECT_EQ (parameter->getChoices()->size(), 0);
    EXPECT_EQ (parameter->getValueList()->size(), 0);
    EXPECT_EQ (parameter->getValueModifier(), nullptr);
    EXPECT_EQ (parameter->getValueConverter(), ParameterTypes::floatType().getDefaultConverter());
    EXPECT_FALSE (parameter->isExcludedFromState());

    BasicControllable controllable;
    controllable.addParameter (parameter.get());
    EXPECT_EQ (controllable.describe(), "controllable defines 1 parameters:\ngain=0\n");
}

TEST (Parameter, LookupIsExactCaseSensitiveAndFindsTheFirstOfTwoEqualNames)
{
    BasicControllable controllable;
    auto first = ParameterTypes::floatType().createParameter ("gain");
    auto second = ParameterTypes::intType().createParameter ("gain");
    controllable.addParameter (first.get());
    // The second argument keeps the parameter out of the state. It applies to this parameter
    // alone, not to its namesake.
    controllable.addParameter (second.get(), true);

    EXPECT_EQ (controllable.getParameter ("gain"), first.get());
    EXPECT_EQ (controllable.getParameter ("Gain"), nullptr);
    // A longer name must not fall back to the parameter whose name it begins with.
    EXPECT_EQ (controllable.getParameter ("gain.xyMode"), nullptr);
    EXPECT_TRUE (second->isExcludedFromState());
    EXPECT_FALSE (first->isExcludedFromState());
}

TEST (Parameter, BoolParametersComeWithChoicesAndLimitsAndIntParametersWithNone)
{
    auto flag = ParameterTypes::boolType().createParameter ("flag");
    ASSERT_EQ (flag->getChoices()->size(), 2);
    EXPECT_FALSE (flag->getChoices()->get (0)->getAsBool());
    EXPECT_TRUE (flag->getChoices()->get (1)->getAsBool());
    // The index is the position in the choices, where false comes first and true second.
    EXPECT_EQ (flag->getValue()->getChoiceIndex(), 0);
    EXPECT_FALSE (flag->getMinimum()->getAsBool());
    EXPECT_TRUE (flag->getMaximum()->getAsBool());

    flag->getValue()->setFromBool (true);
    EXPECT_EQ (flag->getValue()->getChoiceIndex(), 1);

    auto count = ParameterTypes::intType().createParameter ("count");
    EXPECT_EQ (count->getChoices()->size(), 0);
    EXPECT_TRUE (count->getMinimum()->isUndefined());
    EXPECT_TRUE (count->getMaximum()->isUndefined());
}

TEST (Parameter, CreateCopyCopiesPresentedValuesButNotTheModifier)
{
    auto source = ParameterTypes::floatType().createParameter ("gain");
    // With this modifier a stored 1.5 reads as 3.0. The copy has no modifier, so it must take over
    // the presented 3.0; copying the stored number would make it read 1.5.
    source->setValueModifier (new vendril::test::ScalingModifier (2.0));
    source->getMinimum()->setFromDouble (0.0);
    source->getMaximum()->setFromDouble (10.0);
    source->getValue()->setFromDouble (3.0);
    source->getChoices()->addDouble (1.0);
    source->getChoices()->addDouble (3.0);
    source->getValueList()->addDouble (4.0);
    source->setAuxText1 ("label");

    auto copy = source->createCopy ("copy");

    EXPECT_EQ (copy->getName(), "copy");
    EXPECT_EQ (copy->getValueModifier(), nullptr);
    EXPECT_EQ (copy->getAuxText1(), "");
    EXPECT_DOUBLE_EQ (copy->getValue()->getAsDouble(), 3.0);
    EXPECT_DOUBLE_EQ (copy->getMaximum()->getAsDouble(), 10.0);
    ASSERT_EQ (copy->getChoices()->size(), 2);
    EXPECT_DOUBLE_EQ (copy->getChoices()->get (1)->getAsDouble(), 3.0);
    ASSERT_EQ (copy->getValueList()->size(), 1);
    EXPECT_DOUBLE_EQ (copy->getValueList()->get (0)->getAsDouble(), 4.0);
    // The index fits the copy's own choices, 1.0 and 3.0, of which the value matches the second.
    EXPECT_EQ (copy->getValue()->getChoiceIndex(), 1);
}

TEST (Parameter, SettingAModifierChangesWhatIsReadAtOnceWithoutNotifying)
{
    auto parameter = ParameterTypes::floatType().createParameter ("gain");
    // Written before the listener is added, so that the count below starts from zero.
    parameter->getValue()->setFromDouble (1.5);
    RecordingListener listener;
    parameter->addListener (&listener, true);

    // Only the reading changes: the stored 1.5 is presented as 3.0, and taking the modifier away
    // brings back 1.5 because the stored number was never touched.
    parameter->setValueModifier (new vendril::test::ScalingModifier (2.0));
    EXPECT_DOUBLE_EQ (parameter->getValue()->getAsDouble(), 3.0);
    parameter->setValueModifier (nullptr);
    EXPECT_DOUBLE_EQ (parameter->getValue()->getAsDouble(), 1.5);
    EXPECT_EQ (listener.count(), 0);

    parameter->removeListener (&listener, true);
}

TEST (Parameter, ReplacingTheChoicesRecomputesChoiceIndices)
{
    auto parameter = ParameterTypes::floatType().createParameter ("ratio");
    parameter->getChoices()->addDouble (1.0);
    parameter->getValue()->setFromDouble (2.0);
    // This entry matches the only choice so far, while the current value 2.0 matches none. The
    // replacement below reverses both.
    parameter->getValueList()->addDouble (1.0);
    EXPECT_EQ (parameter->getValue()->getChoiceIndex(), -1);

    // Made for this parameter, but not in use until replaceInParameter() installs it, so it can be
    // filled without touching the current choices.
    auto newChoices = ParameterTypes::floatType().createValueList (parameter.get(), choiceRole);
    newChoices->addDouble (2.0);
    newChoices->addDouble (5.0);

    RecordingListener listener;
    parameter->addListener (&listener, true);
    EXPECT_EQ (parameter->getChoices()->replaceInParameter (newChoices.get()), 0);

    EXPECT_EQ (parameter->getChoices(), newChoices.get());
    EXPECT_EQ (parameter->getValue()->getChoiceIndex(), 0);
    // List entries are matched again as well: 1.0 is not among 2.0 and 5.0, so its index becomes
    // -1.
    EXPECT_EQ (parameter->getValueList()->get (0)->getChoiceIndex(), -1);
    // The exchange counts as one change, however many indices it recomputes.
    EXPECT_EQ (listener.count(), 1);

    parameter->removeListener (&listener, true);
}

TEST (Parameter, ReplacingAnObjectThatIsNotTheParametersReportsFailureAndChangesNothing)
{
    auto parameter = ParameterTypes::floatType().createParameter ("gain");
    // Both strangers are made for this very parameter but never installed. What counts is whether
    // the parameter holds the object, not which parameter it was created for.
    auto stranger = ParameterTypes::floatType().createValue (parameter.get(), currentValueRole);
    auto strangerList = ParameterTypes::floatType().createValueList (parameter.get(), listEntryRole);
    auto* value = parameter->getValue();

    RecordingListener listener;
    parameter->addListener (&listener, true);

    // The first argument is the object to be replaced, the second its successor. A first argument
    // that the parameter does not hold is refused without a notification.
    EXPECT_EQ (parameter->replaceValueObject (stranger.get(), value), 1);
    EXPECT_EQ (parameter->replaceValueList (strangerList.get(), parameter->getChoices()), 1);
    EXPECT_EQ (parameter->getValue(), value);
    EXPECT_EQ (listener.count(), 0);

    auto replacement = ParameterTypes::floatType().createValue (parameter.get(), currentValueRole);
    // The same exchange started from the value that is really installed. The pointer value should
    // not be used after this, as the parameter may have held its last reference.
    EXPECT_EQ (value->replaceWith (replacement.get()), 0);
    EXPECT_EQ (parameter->getValue(), replacement.get());
    EXPECT_EQ (listener.count(), 1);

    parameter->removeListener (&listener, true);
}
} // namespace
