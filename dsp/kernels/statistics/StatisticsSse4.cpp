// The SSE4 set's copy (see StatisticsSse3.cpp).
#include "dsp/kernels/statistics/StatisticsSse3.cpp"
