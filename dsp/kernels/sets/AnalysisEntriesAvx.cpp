// The AVX set's copy (see AnalysisEntriesSse3.cpp).
#include "dsp/kernels/sets/AnalysisEntriesSse3.cpp"
