#include "gui/spoolview/editors/time/ResampleFactorParameter.h"

#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"

#include <gtest/gtest.h>

namespace
{
std::vector<double> choicesOf (hrbControllableAPI::Parameter& parameter)
{
    std::vector<double> values;
    for (int i = 0; i < parameter.getChoices()->size(); ++i)
        values.push_back (parameter.getChoices()->get (i)->getAsDouble());
    return values;
}

/** Two thirds is stored as the float nearest to it, the value the coarse factor's list holds, so
    that a coarse factor of two thirds is found among the choices exactly. */
TEST (ResampleFactorParameter, HoldsTheCoarseStepsAndStartsAtOne)
{
    const auto factor = ResampleFactorParameter::create();
    EXPECT_EQ (factor->getName(), "resampleFX");
    EXPECT_EQ (choicesOf (*factor), (std::vector<double> { 0.125, 0.25, 0.5, 0.6666666865348816, 1.0, 1.5, 2.0, 4.0, 8.0 }));
    EXPECT_EQ (factor->getValue()->getAsDouble(), 1.0);
    EXPECT_EQ (factor->getDefaultValue()->getAsDouble(), 1.0);
    EXPECT_TRUE (factor->isExcludedFromState());
}

/** A product of coarse and fine factors beyond the steps (8 × 1.05) is held at the range's end. */
TEST (ResampleFactorParameter, ProductsOutsideTheRangeAreClamped)
{
    const auto factor = ResampleFactorParameter::create();
    factor->getValue()->setFromDouble (8.4);
    EXPECT_EQ (factor->getValue()->getAsDouble(), 8.0);
    factor->getValue()->setFromDouble (0.1);
    EXPECT_EQ (factor->getValue()->getAsDouble(), 0.125);
}
} // namespace
