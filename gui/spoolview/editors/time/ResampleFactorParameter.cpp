/*
 * Builds a stand-alone floating-point parameter whose range and choices come from one constant
 * table, so the two cannot drift apart.
 */
#include "gui/spoolview/editors/time/ResampleFactorParameter.h"

#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"
#include "framework/lib/parameters/ParameterTypes.h"

namespace ResampleFactorParameter
{
namespace
{
/** Two thirds as the coarse factor's list holds it: the float nearest to 2/3, widened. */
constexpr double twoThirds = (double) (2.0f / 3.0f);
// Keep this ascending, since create() takes the first and last entries as the range. With nine
// entries 1.0 has index 4, which RasteredModifier places at 4 / 8, the middle.
constexpr double choices[] = { 0.125, 0.25, 0.5, twoThirds, 1.0, 1.5, 2.0, 4.0, 8.0 };
} // namespace

hrbControllableAPI::ParameterDefPtr create()
{
    auto parameter = hrbControllableLib::ParameterTypes::floatType().createParameter ("resampleFX");
    parameter->getMinimum()->setFromDouble (choices[0]);
    parameter->getMaximum()->setFromDouble (choices[std::size (choices) - 1]);
    parameter->getDefaultValue()->setFromDouble (1.0);
    parameter->getValue()->setFromDouble (1.0);
    for (const double choice : choices)
        parameter->getChoices()->addDouble (choice);
    parameter->setExcludedFromState (true);
    return parameter;
}
} // namespace ResampleFactorParameter
