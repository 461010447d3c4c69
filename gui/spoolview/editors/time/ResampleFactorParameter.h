#pragma once

#include "framework/api/Parameter.h"

/** The time editor's own resampling factor: the product of the coarse and the fine factor of the
    edit loop, shown and typed in one box. A double, 0.125 … 8, default and value 1, whose choices
    are the coarse factor's steps; free-standing and kept out of every saved state, since it is
    derived from the two factors that are saved. */
namespace ResampleFactorParameter
{
hrbControllableAPI::ParameterDefPtr create();
} // namespace ResampleFactorParameter
