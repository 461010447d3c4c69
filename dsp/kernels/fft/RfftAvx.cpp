#include "dsp/kernels/fft/RfftLevelKernels.h"
#include "dsp/kernels/sets/KernelSetNamespace.h"

namespace
{
/** Eight lanes: the iterative transform from order 8 up to 19, two-level split tables from 19. */
constexpr RfftLevelShape avxShape {
    7,
    19,
    19,
    19,
    19,
    19,
    8,
    RfftLevelShape::PassRule::avx,
    RfftLevelShape::SplitLayout::swappedPairs,
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 14, 14, 14, 14, 14, 14, 14, 14 },
};
} // namespace

namespace VENDRIL_KERNEL_SET
{
extern const RfftSmallOrderTable rfftSmallOrderTable = smallOrderTable<true>();
extern const RfftKernelSet rfftKernels = LevelKernels<Float8, avxShape>::record (VENDRIL_KERNEL_SET_NAME, VENDRIL_KERNEL_SET_FEATURES, rfftSmallOrderTable);
} // namespace VENDRIL_KERNEL_SET
