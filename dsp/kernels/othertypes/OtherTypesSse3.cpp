#include "dsp/kernels/othertypes/OtherTypesCommon.h"
#include "dsp/kernels/sets/KernelSetNamespace.h"

// OtherTypesSse2.cpp builds this file again from SSE2 instructions.
namespace VENDRIL_KERNEL_SET
{
extern const OtherTypeKernels otherTypeKernels = otherTypeKernelsOf (KernelSetKind::sse3);
}
