#include "tests/framework/support/ThreeStageChain.h"

#include <benchmark/benchmark.h>

namespace
{
// A thousand 256-sample blocks of a memory source, a gain stage and a resampler at 1.5 with 100
// recurring events; the time reported is per thousand blocks.
void thousandBlocksOfThreeStageChain (benchmark::State& state)
{
    vendril::test::ThreeStageChain loop;

    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            loop.renderBlock();
}
BENCHMARK (thousandBlocksOfThreeStageChain)->Unit (benchmark::kMillisecond);
} // namespace
