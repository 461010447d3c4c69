#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"

#include <memory>

/** How an editor spreads a parameter over its pie or pad, the way a host automation lane would. */
struct NormalizerChoice
{
    enum class Kind
    {
        linear,
        logarithmic,
        squareRoot,
        choice,
        boolean,
        reverse
    };

    Kind kind = Kind::linear;
    /** Host values within this distance of the middle give the middle value (linear and
        logarithmic kinds only). */
    float centreSnapWidth = 0.0f;
};

/** The editors' normalizers: each over the parameter it maps. Message thread. */
namespace EditorNormalizers
{
/** A new normalizer of that choice over the parameter. The logarithmic kind reads the parameter's
    ratio now, the choice kind keeps a reference to the parameter, which must outlive the
    normalizer. Allocates. */
std::unique_ptr<hrbControllableAPI::AutomationNormalizer> make (NormalizerChoice choice, const hrbControllableAPI::Parameter& parameter);

/** Whether the normalizer maps the parameter's range (its minimum and maximum) onto 0 to 1; an
    editor over a parameter that it cannot map shows the parameter and writes nothing. */
bool canNormalize (const hrbControllableAPI::AutomationNormalizer& normalizer, const hrbControllableAPI::Parameter& parameter);
} // namespace EditorNormalizers
