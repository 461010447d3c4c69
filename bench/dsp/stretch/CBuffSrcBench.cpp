#include "dsp/stretch/buffers/CBuffSrc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The V3 engines' input cycle: a 128-frame stereo block in, reads of the engine's own hop size.
void ringSourceCycle (benchmark::State& state)
{
    const int hop = int (state.range (0));
    CBuffSrc source;
    source.init (2, 8192, 0, true);
    std::vector<float> left (128, 0.5f), right (128, -0.5f), outLeft (static_cast<size_t> (hop)), outRight (static_cast<size_t> (hop));
    float* block[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    for (auto _ : state)
    {
        source.setInput (block, 128);
        while (source.read (out, hop))
            benchmark::ClobberMemory();
        source.absorbInput();
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (ringSourceCycle)->Arg (64)->Arg (256);
} // namespace
