// The SSE2 set's copy (see SinCosSse3.cpp).
#include "dsp/kernels/transcendental/SinCosSse3.cpp"
