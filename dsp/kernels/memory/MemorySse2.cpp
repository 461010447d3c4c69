// The SSE2 set's memory kernels: the SSE3 sources compiled at the x86-64 baseline, where
// KernelSetNamespace.h names the namespace kernSse2.
#include "dsp/kernels/memory/MemorySse3.cpp"
