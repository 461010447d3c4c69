// The SSE4 set's copy of the SSE division kernels (see DivisionSse3.cpp).
#include "dsp/kernels/division/DivisionSse3.cpp"
