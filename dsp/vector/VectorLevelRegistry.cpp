/*
 * Pairs each vector level with the processor flag it needs and its operation table, in a list
 * built on the first call; flag 0 marks the plain level as needing no support.
 */
#include "dsp/vector/VectorLevelRegistry.h"

#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"
#include "dsp/vector/ops/ProcessorVectorOpTables.h"

const std::vector<VectorLevelBinding>& builtVectorLevels()
{
    static const std::vector<VectorLevelBinding> levels {
        { VectorLevel::plain, 0, &portableVectorOpTable() },
        { VectorLevel::sse2, CpuFlag::sse2, &sse2VectorOpTable() },
        { VectorLevel::sse3, CpuFlag::sse3, &sse3VectorOpTable() },
        { VectorLevel::sse4, CpuFlag::sse4, &sse4VectorOpTable() },
        { VectorLevel::avx, CpuFlag::avx, &avxVectorOpTable() },
    };
    return levels;
}
