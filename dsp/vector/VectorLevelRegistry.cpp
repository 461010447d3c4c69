#include "dsp/vector/VectorLevelRegistry.h"

#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"

const std::vector<VectorLevelBinding>& builtVectorLevels()
{
    static const std::vector<VectorLevelBinding> levels {
        { VectorLevel::plain, 0, &portableVectorOpTable() },
    };
    return levels;
}
