// The AVX set's copy (see ExtremaSse3.cpp).
#include "dsp/kernels/extrema/ExtremaSse3.cpp"
