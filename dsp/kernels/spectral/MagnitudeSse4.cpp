// The SSE4 set's copy (see MagnitudeSse3.cpp).
#include "dsp/kernels/spectral/MagnitudeSse3.cpp"
