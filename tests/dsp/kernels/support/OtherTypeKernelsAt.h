#pragma once

#include "dsp/kernels/othertypes/OtherTypeKernels.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

namespace vendril::test
{
inline const OtherTypeKernels& otherTypeKernelsOf (const KernelSet& set)
{
    if (&set == &kernAvx::entryPoints)
        return kernAvx::otherTypeKernels;
    if (&set == &kernSse4::entryPoints)
        return kernSse4::otherTypeKernels;
    if (&set == &kernSse3::entryPoints)
        return kernSse3::otherTypeKernels;
    return kernSse2::otherTypeKernels;
}

/** A fixture whose cases run once per kernel set on that set's record of uncalled kernels. */
class OtherTypeKernelsAt : public AtEveryKernelSet
{
protected:
    const OtherTypeKernels& kernels() const { return otherTypeKernelsOf (set()); }
};
} // namespace vendril::test
