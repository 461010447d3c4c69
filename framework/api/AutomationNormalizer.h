#pragma once

namespace hrbControllableAPI
{
/** Maps a parameter's presented value to the host's automation range 0 to 1 and back. The handle
    that receives a normalizer owns it. Every normalizer answers host values inside 0 to 1 and
    parameter values that are numbers, whatever it is given. */
class AutomationNormalizer
{
public:
    virtual ~AutomationNormalizer() = default;

    /** The host value of a parameter value between the limits, in 0 to 1. */
    virtual float toNormalized (double value, double minimum, double maximum) const = 0;

    /** The parameter value of a host value; host values outside 0 to 1 are taken as the nearer
        end, and a value that is not a number as 0. */
    virtual double fromNormalized (float normalized, double minimum, double maximum) const = 0;

    /** Whether the normalizer maps the range between these limits onto 0 to 1. Where it cannot
        (equal or undefined limits, a logarithmic range that is not positive, too few choices) it
        still answers safe constants, but the parameter should not be published. */
    virtual bool canNormalize (double minimum, double maximum) const = 0;
};
} // namespace hrbControllableAPI
