/*
 * Turns a choice of mapping into a normalizer object, and tells whether such an object can map a
 * given parameter's limits. SliceModeEditor::connect uses the two in turn: it builds the
 * normalizer for its slice list, then checks it against that same parameter, and stays read-only
 * when the check fails.
 */
#include "gui/spoolview/editors/EditorNormalizers.h"

#include "framework/api/ParameterValue.h"
#include "framework/lib/automation/BoolAutomationNormalizer.h"
#include "framework/lib/automation/ChoiceAutomationNormalizer.h"
#include "framework/lib/automation/LinearAutomationNormalizer.h"
#include "framework/lib/automation/LogarithmicAutomationNormalizer.h"
#include "framework/lib/automation/SqrtAutomationNormalizer.h"
#include "gui/spoolview/editors/ReverseAutomationNormalizer.h"

namespace EditorNormalizers
{
std::unique_ptr<hrbControllableAPI::AutomationNormalizer> make (NormalizerChoice choice, const hrbControllableAPI::Parameter& parameter)
{
    using Kind = NormalizerChoice::Kind;

    switch (choice.kind)
    {
        case Kind::linear:
            return std::make_unique<hrbControllableLib::LinearAutomationNormalizer> (choice.centreSnapWidth);
        case Kind::logarithmic:
            // The centre snap width reaches only this kind and the linear one; a width set with
            // another kind has no effect.
            return std::make_unique<hrbControllableLib::LogarithmicAutomationNormalizer> (parameter, choice.centreSnapWidth);
        case Kind::squareRoot:
            return std::make_unique<hrbControllableLib::SqrtAutomationNormalizer>();
        case Kind::choice:
            return std::make_unique<hrbControllableLib::ChoiceAutomationNormalizer> (parameter);
        case Kind::boolean:
            return std::make_unique<hrbControllableLib::BoolAutomationNormalizer>();
        case Kind::reverse:
            return std::make_unique<ReverseAutomationNormalizer>();
    }

    // Each enumerator returns above, so only a value outside the enum gets here: a debug build
    // asserts, a release build returns null.
    jassertfalse;
    return nullptr;
}

bool canNormalize (const hrbControllableAPI::AutomationNormalizer& normalizer, const hrbControllableAPI::Parameter& parameter)
{
    const auto* minimum = parameter.getMinimum();
    const auto* maximum = parameter.getMaximum();

    // A parameter that lacks either limit counts as unmappable.
    if (minimum == nullptr || maximum == nullptr)
        return false;

    return normalizer.canNormalize (minimum->getAsDouble(), maximum->getAsDouble());
}
} // namespace EditorNormalizers
