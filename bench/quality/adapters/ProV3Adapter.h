#pragma once

#include "bench/quality/adapters/EfficientV3Adapter.h"
#include "dsp/stretch/engines/V3EngineFactory.h"

namespace vendril::quality
{
/** The "Pro V3" engine (V3 type 0), the loops' default mode, driven like "efficient-v3". */
class ProV3Adapter final : public EfficientV3Adapter
{
public:
    ProV3Adapter() : EfficientV3Adapter ("pro-v3", v3EngineProV3) {}
};

/** The SOLO V3 engine (V3 type 3, pure PSOLA), driven like "efficient-v3". */
class SoloV3Adapter final : public EfficientV3Adapter
{
public:
    SoloV3Adapter() : EfficientV3Adapter ("solo-v3", v3EngineSoloV3) {}
};

/** The mobile V3 engine (V3 type 2), driven like "efficient-v3". */
class MobileV3Adapter final : public EfficientV3Adapter
{
public:
    MobileV3Adapter() : EfficientV3Adapter ("mobile-v3", v3EngineMobileV3) {}
};
} // namespace vendril::quality
