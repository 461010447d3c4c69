#include "bench/quality/adapters/EfficientV3Adapter.h"

#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"

#include <stdexcept>
#include <utility>

namespace vendril::quality
{
namespace
{
constexpr float playerMinFactor = 0.1f;

void destroy (CKelvaneProV3If* engine)
{
    destroyV3Engine (engine);
}
} // namespace

EfficientV3Adapter::EfficientV3Adapter() : EfficientV3Adapter ("efficient-v3", v3EngineEfficientV3)
{
}

EfficientV3Adapter::EfficientV3Adapter (std::string engineName, int engineType)
    : EngineBlockAdapter (&destroy), name (std::move (engineName)), type (engineType)
{
}

CKelvaneProV3If* EfficientV3Adapter::makeEngine (int blockFrames, int numChannels, float sampleRate) const
{
    CKelvaneProV3If* made = nullptr;
    if (makeV3Engine (&made, blockFrames, numChannels, sampleRate, type, playerMinFactor) != 0)
        throw std::runtime_error (name + ": engine refused the format");
    return made;
}
} // namespace vendril::quality
