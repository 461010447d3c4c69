// The SSE4 set's copy (see PhaseWrapSse3.cpp); its floor is the rounding instruction.
#include "dsp/kernels/spectral/PhaseWrapSse3.cpp"
