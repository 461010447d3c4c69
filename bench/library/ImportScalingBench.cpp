#include "library/soundbank/SoundbankMetadata.h"
#include "tests/library/support/LargeSoundbankShapes.h"

#include <benchmark/benchmark.h>

namespace
{
// Reading the soundbank fields from an already parsed Info.plist of about 1 MB of each hostile
// shape (goal: at most 1 s each, the parse included). The document is parsed by JUCE's own parser
// outside the timed part, so that only the dictionary reading is measured.
void readLargeMetadata (benchmark::State& state)
{
    const auto& shape = vendril::test::getLargeMetadataShapes()[(size_t) state.range (0)];
    state.SetLabel (shape.name);
    const auto plist = juce::parseXML (vendril::test::makeLargeMetadata (shape));
    if (plist == nullptr)
        state.SkipWithError ("the shape does not parse");

    for (auto _ : state)
    {
        const auto metadata = SoundbankMetadata::fromDictionary (readPlistDictionary (plist.get()));
        if (! metadata.title.startsWith ("Shape "))
            state.SkipWithError ("no title read");
    }
}
BENCHMARK (readLargeMetadata)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (3);

} // namespace
