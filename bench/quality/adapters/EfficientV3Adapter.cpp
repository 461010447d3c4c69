/*
 * Both constructors end in the protected one, through which subclasses supply their own name and
 * V3 type; the driving is all inherited.
 */
#include "bench/quality/adapters/EfficientV3Adapter.h"

#include "dsp/stretch/engines/V3EngineFactory.h"

#include <utility>

namespace vendril::quality
{
EfficientV3Adapter::EfficientV3Adapter() : EfficientV3Adapter ("efficient-v3", v3EngineEfficientV3)
{
}

EfficientV3Adapter::EfficientV3Adapter (std::string engineName, int engineType)
    : EngineBlockAdapter (EngineFamily::v3, engineType), name (std::move (engineName))
{
}
} // namespace vendril::quality
