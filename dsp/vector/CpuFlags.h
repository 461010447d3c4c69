#pragma once

/** The CpuFlag bits of this processor: AVX (16) only when the feature mask reports AVX, cpuid
    reports AVX and OSXSAVE and the operating system saves the SSE and AVX register state; SSE4 (8)
    for SSE4.2, SSE3 (4), SSE2 (2) and SSE (1) from cpuid leaf 1. Cannot fail: a processor without
    the features gets fewer flags. */
int detectCpuFlags();
