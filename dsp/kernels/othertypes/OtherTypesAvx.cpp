/*
 * Builds the AVX set's kernel record, leaving its SSE-only members null.
 */
#include "dsp/kernels/othertypes/OtherTypesCommon.h"
#include "dsp/kernels/sets/KernelSetNamespace.h"

namespace VENDRIL_KERNEL_SET
{
extern const OtherTypeKernels otherTypeKernels = otherTypeKernelsOf (KernelSetKind::avx);
}
