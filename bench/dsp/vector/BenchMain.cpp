#include "bench/support/RunBenchmarks.h"
#include "dsp/vector/VectorOps.h"

// The process-wide level is chosen once, before any benchmark runs: the best this processor has.
// The benchmarks that compare levels call each level's table directly.
int main (int argc, char** argv)
{
    selectVectorLevel (-1);
    return vendril::bench::runBenchmarks (argc, argv);
}
