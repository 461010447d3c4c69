#pragma once

/** The small-order function table of a kernel set: the kernels the real-FFT entry points call for
    orders too small for the iterative transform. A forward half and an inverse half, each with
    four groups: direct real transforms of real orders 0 … 5, plain and scaled, and small complex
    transforms of complex orders 0 … complexOrders − 1, plain and scaled. Every kernel reads its
    whole source before its first store, so source and destination may be the same array, and
    needs no alignment. A scaled kernel applies its scale at one fixed point of its plain
    counterpart's arithmetic, not to the outputs as such; with scale 1 it gives the plain result.

    Selection: real orders 0 … 4 run direct[k] (scaled: directScaled[k] with the record's scale);
    real orders 5 … complexOrders run complex[k − 1] on the N real inputs read as N/2 complex values,
    with the real split around it. The direct kernels of order 5 and the complex kernels of orders
    0 … 3 are never selected but compute what their place says. */
using RfftSmallKernel = void (*) (const float* src, float* dst) noexcept;
using RfftSmallScaledKernel = void (*) (const float* src, float* dst, float scale) noexcept;

/** Real orders of the direct transforms, and the most complex orders any level holds. */
constexpr int rfftDirectOrders = 6;
constexpr int rfftMostSmallComplexOrders = 7;

struct RfftSmallOrderHalf
{
    RfftSmallKernel direct[rfftDirectOrders];
    RfftSmallScaledKernel directScaled[rfftDirectOrders];
    /** Entries from complexOrders on are null. */
    RfftSmallKernel complex[rfftMostSmallComplexOrders];
    RfftSmallScaledKernel complexScaled[rfftMostSmallComplexOrders];
};

struct RfftSmallOrderTable
{
    /** 7 on eight lanes (up to 64 points), 6 on four (up to 32 points). */
    int complexOrders;
    RfftSmallOrderHalf forward;
    RfftSmallOrderHalf inverse;
};
