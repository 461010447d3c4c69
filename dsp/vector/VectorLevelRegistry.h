#pragma once

#include "dsp/vector/VectorLevelSelector.h"

#include <vector>

/** The vector levels this build provides, each with its table. The plain level is always
    there; a processor level joins by adding its binding here, and selection then picks it on
    processors that support it, without any change to callers. Tests run their tables of cases
    over every entry. */
const std::vector<VectorLevelBinding>& builtVectorLevels();
