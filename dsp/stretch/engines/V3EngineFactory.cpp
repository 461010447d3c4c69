/*
 * Builds and destroys V3 engines, choosing by type which core does the work. makeV3Engine
 * validates first, including whether the core can serve minFactor, then passes a construction
 * lambda to makeInitialised, which runs it and init under one bad_alloc handler. SOLO V3 is built
 * without a core from makeCore; the other types wrap such a core in CKelvaneProV3.
 */
#include "dsp/stretch/engines/V3EngineFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/stretch/engines/v3/CKelvaneEffV3mobileCore.h"
#include "dsp/stretch/engines/v3/CKelvaneProCore.h"
#include "dsp/stretch/engines/v3/CKelvaneProV3.h"
#include "dsp/stretch/engines/v3/CkelvaneSOLOV3.h"

#include <memory>
#include <new>

namespace
{
std::unique_ptr<CKelvaneCoreBase> makeCore (int type, int channels, float sampleRate, float minFactor)
{
    if (type == v3EngineEfficientV3)
        return std::make_unique<CKelvaneEffV3Core> (channels, sampleRate, minFactor);
    if (type == v3EngineProV3)
        return std::make_unique<CKelvaneProCore> (channels, sampleRate, minFactor);
    return std::make_unique<CKelvaneEffV3mobileCore> (channels, sampleRate, minFactor);
}

// Has to stay in step with makeCore, or one core would approve a factor that another is built
// with. An unknown type such as 7 falls through to the mobile core in both.
bool coreAcceptsMinFactor (int type, float sampleRate, float minFactor)
{
    // SOLO V3 sizes its analysis by L / minFactor: it takes the efficient core's rule.
    if (type == v3EngineEfficientV3 || type == v3EngineSoloV3)
        return CKelvaneEffV3Core::acceptsMinFactor (sampleRate, minFactor);
    if (type == v3EngineProV3)
        return CKelvaneProCore::acceptsMinFactor (sampleRate, minFactor);
    return CKelvaneEffV3mobileCore::acceptsMinFactor (sampleRate, minFactor);
}

/** Builds an engine with `make` and initialises it; a failed initialisation releases what was
    made. */
template <typename Make>
int makeInitialised (CKelvaneProV3If** out, Make make)
{
    try
    {
        auto engine = make();
        if (engine->init() != DspStatus::ok)
        {
            // This is the engine's own release method, run while the unique_ptr still owns the
            // object and will delete it on return; engine.release() below gives up that ownership
            // instead.
            engine->release();
            return DspStatus::outOfMemory;
        }
        *out = engine.release();
        return DspStatus::ok;
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
}
} // namespace

int makeV3Engine (CKelvaneProV3If** out, int blockSize, int channels, float sampleRate, int type, float minFactor)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (const int refused = EngineArgumentChecks::checkCreation (blockSize, sampleRate, channels); refused != DspStatus::ok)
        return refused;
    // The negated test refuses NaN along with zero and negative factors.
    if (! (minFactor > 0.0f))
        return DspStatus::badArgument;
    if (! coreAcceptsMinFactor (type, sampleRate, minFactor))
        return DspStatus::badArgument;

    if (type == v3EngineSoloV3)
        return makeInitialised (out, [&] { return std::make_unique<CkelvaneSOLOV3> (blockSize, channels, sampleRate, minFactor); });
    return makeInitialised (out, [&] {
        // The core is built first; should allocating the engine then throw, the unique_ptr
        // returned by makeCore frees it.
        return std::make_unique<CKelvaneProV3> (makeCore (type, channels, sampleRate, minFactor), blockSize, channels);
    });
}

int destroyV3Engine (CKelvaneProV3If* engine)
{
    if (engine == nullptr)
        return DspStatus::badArgument;
    // The release has to come before the delete; an engine that is not a CKelvaneProV3 skips it
    // and is deleted through the interface.
    if (auto* v3 = dynamic_cast<CKelvaneProV3*> (engine))
        v3->release();
    delete engine;
    return DspStatus::ok;
}
