// The SSE2 set's copy (see PhaseWrapSse3.cpp).
#include "dsp/kernels/spectral/PhaseWrapSse3.cpp"
