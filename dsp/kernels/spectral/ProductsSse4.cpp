// The SSE4 set's copy (see ProductsSse3.cpp).
#include "dsp/kernels/spectral/ProductsSse3.cpp"
