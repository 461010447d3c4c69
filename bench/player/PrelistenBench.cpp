#include "player/prelisten/PrelistenDecoder.h"
#include "tests/player/prelisten/PrelistenTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
// Decoding a stereo 16-bit WAV of state.range(0) seconds at 44.1 kHz from memory, whole, as the
// prelisten loader does before a sample plays: the wait between a click and the sound.
void decodeWav (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0) * 44100);
    const auto file = vendril::test::signalWav (frames);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        auto result = PrelistenDecoder::decode (formats, std::make_unique<juce::MemoryInputStream> (file, false), {});
        benchmark::DoNotOptimize (result.buffer);
    }

    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (decodeWav)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);
} // namespace
