// The AVX set's copy of the threshold kernels (see ThresholdSse3.cpp).
#include "dsp/kernels/threshold/ThresholdSse3.cpp"
