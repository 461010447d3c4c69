// The SSE2 set's copy of the SSE3 kernels of other element types (see OtherTypesSse3.cpp).
#include "dsp/kernels/othertypes/OtherTypesSse3.cpp"
