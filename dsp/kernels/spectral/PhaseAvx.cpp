// The AVX set's copy (see PhaseSse3.cpp).
#include "dsp/kernels/spectral/PhaseSse3.cpp"
