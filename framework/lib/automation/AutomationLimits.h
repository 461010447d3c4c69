#pragma once

/** Fixed figures of host automation and of the widgets bound to parameters, in one place. */
namespace hrbControllableLib::automationLimits
{
/** A value matches a choice of a choice-normalized parameter when they differ by at most this. */
constexpr double choiceTolerance = 0.00001;

/** A host value above this sets a bool parameter; exactly this clears it. */
constexpr float boolThreshold = 0.5f;

/** Significant digits of a float parameter's value text shown to the host; digits after the
    point beyond these are cut, the integer part and an exponent never are. */
constexpr int hostTextSignificantDigits = 7;

/** A slider bound to a double parameter steps by its range divided by this. */
constexpr double sliderStepsPerRange = 100000.0;
} // namespace hrbControllableLib::automationLimits
