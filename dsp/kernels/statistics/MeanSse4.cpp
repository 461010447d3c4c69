// The SSE4 set's copy (see MeanSse3.cpp).
#include "dsp/kernels/statistics/MeanSse3.cpp"
