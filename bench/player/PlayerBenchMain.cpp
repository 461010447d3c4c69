#include "bench/framework/RunOnMessageThread.h"
#include "dsp/vector/VectorOps.h"

// The player's and the screens' benchmarks build engines and sources without an instance: the
// vector level is chosen here once, before any of them runs, as the instance chooses it.
int main (int argc, char** argv)
{
    selectVectorLevel (-1);
    return vendril::bench::runOnMessageThread (argc, argv);
}
