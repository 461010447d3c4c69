#include "dsp/vector/VectorOps.h"

#include "dsp/vector/CpuFlags.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorLevelRegistry.h"

#include <cassert>

namespace
{
VectorLevelSelector& processSelector()
{
    static VectorLevelSelector selector (builtVectorLevels(), &detectCpuFlags);
    return selector;
}
} // namespace

void selectVectorLevel (int cap)
{
    processSelector().select (cap);
}

int getVectorLevel()
{
    return processSelector().level();
}

const VectorOpTable& vectorOps()
{
    // Each program chooses the level at its start; before that the table's slots are null.
    assert (processSelector().level() != VectorLevel::none && "selectVectorLevel runs at the program's start");
    return processSelector().ops();
}
