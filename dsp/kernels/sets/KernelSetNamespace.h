#pragma once

#include "dsp/kernels/CpuFeatureMask.h"

/** The namespace of the kernel set that the including translation unit builds, chosen from the
    instruction set the compiler targets: every kernel set compiles the same names in its own
    namespace, so the linker can never fold a function built for one set into another. Only the
    kernel sources include this header; each is compiled with the flags of exactly one set (see
    dsp/kernels/CMakeLists.txt). setFeatures are the processor features the set's code needs. */
#if defined(__AVX__)
#define VENDRIL_KERNEL_SET kernAvx
#define VENDRIL_KERNEL_SET_NAME "avx"
#define VENDRIL_KERNEL_SET_FEATURES (CpuFeature::avxUsable | CpuFeature::sse42 | CpuFeature::sse41 | CpuFeature::ssse3 | CpuFeature::sse3)
#elif defined(__SSE4_2__)
#define VENDRIL_KERNEL_SET kernSse4
#define VENDRIL_KERNEL_SET_NAME "sse4"
#define VENDRIL_KERNEL_SET_FEATURES (CpuFeature::sse42 | CpuFeature::sse41 | CpuFeature::ssse3 | CpuFeature::sse3)
#elif defined(__SSE3__)
#define VENDRIL_KERNEL_SET kernSse3
#define VENDRIL_KERNEL_SET_NAME "sse3"
#define VENDRIL_KERNEL_SET_FEATURES (CpuFeature::sse3)
#else
#define VENDRIL_KERNEL_SET kernSse2
#define VENDRIL_KERNEL_SET_NAME "sse2"
#define VENDRIL_KERNEL_SET_FEATURES (CpuFeature::sse2)
#endif
