// The SSE2 set's copy of the SSE3 FFT kernels (see RfftSse3.cpp).
#include "dsp/kernels/fft/RfftSse3.cpp"
