#include "dsp/stretch/engines/V3EngineFactory.h"

#include "dsp/stretch/engines/CKelvaneEffV3Core.h"
#include "dsp/stretch/engines/CKelvaneProV3.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchStatus.h"
#include "dsp/vector/VectorOps.h"

#include <memory>
#include <new>

namespace
{
std::unique_ptr<CKelvaneCoreBase> makeCore (int type, int channels, float sampleRate, float minFactor)
{
    if (type == kV3EngineEfficientV3)
        return std::make_unique<CKelvaneEffV3Core> (channels, sampleRate, minFactor);
    return nullptr;
}

bool coreAcceptsMinFactor (int type, float sampleRate, float minFactor)
{
    if (type == kV3EngineEfficientV3)
        return CKelvaneEffV3Core::acceptsMinFactor (sampleRate, minFactor);
    return false;
}
} // namespace

int makeV3Engine (CKelvaneProV3If** out, int blockSize, int channels, float sampleRate, int type, float minFactor)
{
    if (out == nullptr)
        return kStretchBadArgument;
    *out = nullptr;
    selectVectorLevel (-1);
    if (blockSize < 0 || blockSize > StretchLimits::kMaxBlockSize)
        return kStretchBadArgument;
    if (const int format = EngineArgumentChecks::checkFormat (sampleRate, channels); format != kStretchOk)
        return format;
    if (! (minFactor > 0.0f))
        return kStretchBadArgument;
    if (! coreAcceptsMinFactor (type, sampleRate, minFactor))
        return kStretchBadArgument;

    try
    {
        auto core = makeCore (type, channels, sampleRate, minFactor);
        if (core == nullptr)
            return kStretchBadArgument;
        auto engine = std::make_unique<CKelvaneProV3> (std::move (core), blockSize, channels);
        if (engine->init() != kStretchOk)
        {
            engine->release();
            return kStretchOutOfMemory;
        }
        *out = engine.release();
        return kStretchOk;
    }
    catch (const std::bad_alloc&)
    {
        return kStretchOutOfMemory;
    }
}

int destroyV3Engine (CKelvaneProV3If* engine)
{
    if (engine == nullptr)
        return kStretchBadArgument;
    if (auto* v3 = dynamic_cast<CKelvaneProV3*> (engine))
        v3->release();
    delete engine;
    return kStretchOk;
}
