#include "dsp/kernels/fft/RfftLevelKernels.h"
#include "dsp/kernels/sets/KernelSetNamespace.h"

namespace
{
/** Four lanes, radix-8 passes wherever the order allows: the iterative transform from order 7 up to
    18, two-level split tables from 21. */
constexpr RfftLevelShape sse4Shape {
    6,
    18,
    18,
    19,
    18,
    21,
    4,
    RfftLevelShape::PassRule::sse4,
    RfftLevelShape::SplitLayout::swappedPairs,
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14 },
};
} // namespace

namespace VENDRIL_KERNEL_SET
{
extern const RfftSmallOrderTable rfftSmallOrderTable = smallOrderTable<false>();
extern const RfftKernelSet rfftKernels = LevelKernels<Float4, sse4Shape>::record (VENDRIL_KERNEL_SET_NAME, VENDRIL_KERNEL_SET_FEATURES, rfftSmallOrderTable);
} // namespace VENDRIL_KERNEL_SET
