// The SSE4 set's copy of the SSE square-root kernel (see SquareRootSse3.cpp).
#include "dsp/kernels/division/SquareRootSse3.cpp"
