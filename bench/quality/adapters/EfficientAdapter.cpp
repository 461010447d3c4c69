/*
 * Selects a Pro-family engine by mode number and names it; the inherited prepare also puts that
 * name in its error messages.
 */
#include "bench/quality/adapters/EfficientAdapter.h"

#include "dsp/stretch/engines/ProEngineFactory.h"

namespace vendril::quality
{
// The base class keeps its mode private, so getName needs this copy.
EfficientAdapter::EfficientAdapter (int engineMode) : EngineBlockAdapter (EngineFamily::pro, engineMode), mode (engineMode)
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
} // namespace vendril::quality
