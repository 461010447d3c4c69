#include "dsp/kernels/fft/RfftLevelKernels.h"
#include "dsp/kernels/sets/KernelSetNamespace.h"

// RfftSse2.cpp builds this file again from SSE2 instructions.
namespace
{
/** Four lanes, split twiddles in blocks of four bins: the iterative transform from order 7 up to
    16 (order 17 has the iterative tables of complex order 16), two-level split tables from 19. */
constexpr RfftLevelShape sse3Shape {
    6,
    17,
    16,
    20,
    17,
    19,
    4,
    RfftLevelShape::PassRule::sse3,
    RfftLevelShape::SplitLayout::blocksOfFour,
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15 },
};
} // namespace

namespace VENDRIL_KERNEL_SET
{
extern const RfftSmallOrderTable rfftSmallOrderTable = smallOrderTable<false>();
extern const RfftKernelSet rfftKernels = LevelKernels<Float4, sse3Shape>::record (VENDRIL_KERNEL_SET_NAME, VENDRIL_KERNEL_SET_FEATURES, rfftSmallOrderTable);
} // namespace VENDRIL_KERNEL_SET
