#include "dsp/vector/VectorOps.h"

#include "dsp/vector/CpuFlags.h"
#include "dsp/vector/VectorLevelRegistry.h"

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
    return processSelector().ops();
}
