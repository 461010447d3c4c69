// The SSE2 set's copy (see ExtremaSse3.cpp).
#include "dsp/kernels/extrema/ExtremaSse3.cpp"
