// The SSE4 set's copy of the exponential and logarithm (see ExpLnSse3.cpp).
#include "dsp/kernels/transcendental/ExpLnSse3.cpp"
