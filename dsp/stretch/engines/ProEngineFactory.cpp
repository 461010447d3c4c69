#include "dsp/stretch/engines/ProEngineFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/CkelvaneClassic.h"
#include "dsp/stretch/engines/CkelvaneSOLO.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/vector/VectorOps.h"

#include <memory>
#include <new>

namespace
{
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
    selectVectorLevel (-1);
    if (const int refused = EngineArgumentChecks::checkCreation (blockSize, sampleRate, channels); refused != DspStatus::ok)
        return refused;
    if (mode == proEngineSolo || mode == proEngineSoloResampled)
        return makeSoloEngine (out, blockSize, channels, sampleRate, mode);
    if (mode != proEngineEfficient && mode != proEngineEfficientAlternative)
        return DspStatus::badArgument;
    // Three or more channels run one more internal channel (their mix), and the vocoder's
    // tables hold 48.
    if (channels > StretchLimits::mcMaxChannels)
        return DspStatus::badChannelCount;

    try
    {
        auto engine = std::make_unique<CkelvaneClassic>();
        if (engine->init (blockSize, channels, sampleRate, mode - proEngineEfficient) != DspStatus::ok)
            return DspStatus::outOfMemory;
        *out = engine.release();
        return DspStatus::ok;
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
}
