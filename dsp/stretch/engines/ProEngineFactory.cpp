/*
 * Turns a mode number into a ready Pro-family engine and hands it over only after its init has
 * succeeded. makeProEngine clears *out, runs the shared checks, then sends the two SOLO modes to
 * makeSoloEngine and the other four to adopt. SOLO takes block size, channels and rate in its
 * constructor, the others in init. Until init succeeds a unique_ptr owns the engine, so a failure
 * frees it and leaves *out null.
 */
#include "dsp/stretch/engines/ProEngineFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/pro/CkelvaneClassic.h"
#include "dsp/stretch/engines/pro/CkelvanePro.h"
#include "dsp/stretch/engines/pro/CkelvaneSOLO.h"

#include <memory>
#include <new>

namespace
{
/** Creates an engine and initialises it; *out receives it only when init succeeded. */
template <typename Engine, typename Init>
int adopt (CKelvaneProIf** out, Init init)
{
    auto engine = std::make_unique<Engine>();
    // Whatever code init fails with, the caller sees outOfMemory.
    if (init (*engine) != DspStatus::ok)
        return DspStatus::outOfMemory;
    *out = engine.release();
    return DspStatus::ok;
}

int makeSoloEngine (CKelvaneProIf** out, int blockSize, int channels, float sampleRate, int mode)
{
    try
    {
        auto engine = std::make_unique<CkelvaneSOLO> (blockSize, channels, sampleRate, mode);
        if (engine->init() != DspStatus::ok)
            return DspStatus::outOfMemory;
        *out = engine.release();
        return DspStatus::ok;
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
}
} // namespace

int makeProEngine (CKelvaneProIf** out, int blockSize, int channels, float sampleRate, int mode)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (const int refused = EngineArgumentChecks::checkCreation (blockSize, sampleRate, channels); refused != DspStatus::ok)
        return refused;
    // SOLO branches off before the two tests below: its modes 4 and 5 lie above their mode range,
    // and it may be asked for all 48 channels.
    if (mode == proEngineSolo || mode == proEngineSoloResampled)
        return makeSoloEngine (out, blockSize, channels, sampleRate, mode);
    if (mode < proEnginePro || mode > proEngineEfficientAlternative)
        return DspStatus::badArgument;
    // Three or more channels run one more internal channel (their mix), and the vocoder's
    // tables hold 48; the Pro engine's low band runs in that vocoder too.
    if (channels > StretchLimits::mcMaxChannels)
        return DspStatus::badChannelCount;

    try
    {
        if (mode == proEnginePro || mode == proEngineTransient)
            return adopt<CkelvanePro> (out, [&] (CkelvanePro& engine) { return engine.init (blockSize, channels, sampleRate); });
        // The mode handed to this engine counts from 0: 2 becomes 0 and 3 becomes 1.
        return adopt<CkelvaneClassic> (out, [&] (CkelvaneClassic& engine) { return engine.init (blockSize, channels, sampleRate, mode - proEngineEfficient); });
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
}
