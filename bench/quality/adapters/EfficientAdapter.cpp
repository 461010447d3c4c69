#include "bench/quality/adapters/EfficientAdapter.h"

#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"

#include <stdexcept>

namespace vendril::quality
{
namespace
{
void destroy (CKelvaneProIf* engine)
{
    destroyProEngine (&engine);
}
} // namespace

EfficientAdapter::EfficientAdapter (int engineMode) : EngineBlockAdapter (&destroy), mode (engineMode)
{
}

std::string EfficientAdapter::getName() const
{
    switch (mode)
    {
        case proEnginePro: return "pro";
        case proEngineTransient: return "transient";
        case proEngineEfficient: return "efficient";
        case proEngineSolo: return "solo";
        case proEngineSoloResampled: return "solo-resampled";
        default: return "efficient-mode" + std::to_string (mode);
    }
}

CKelvaneProIf* EfficientAdapter::makeEngine (int blockFrames, int numChannels, float sampleRate) const
{
    CKelvaneProIf* made = nullptr;
    if (makeProEngine (&made, blockFrames, numChannels, sampleRate, mode) != 0)
        throw std::runtime_error (getName() + ": engine refused the format");
    return made;
}
} // namespace vendril::quality
