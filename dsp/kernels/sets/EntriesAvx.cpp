// The AVX set's entries and record (see EntriesSse3.cpp).
#include "dsp/kernels/sets/EntriesSse3.cpp"
