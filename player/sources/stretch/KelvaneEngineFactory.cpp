#include "player/sources/stretch/KelvaneEngineFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/StretchEngineHandle.h"

#include <utility>

namespace hrbControllableAudio
{
namespace
{
/** An engine of either family behind the player's engine interface. */
class HeldStretchEngine final : public StretchEngine
{
public:
    explicit HeldStretchEngine (StretchEngineHandle held) : engine (std::move (held)) {}

    int setOutputBlockSize (int frames) override { return engine.setOutputBlockSize (frames); }
    int process (float** in, int inFrames, float** out) override { return engine.process (in, inFrames, out); }
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override { return engine.setStretchPitch (stretch, pitch, keepPosition); }
    int setFormantFactor (float factor) override { return engine.setFormantFactor (factor); }
    int reset() override { return engine.reset(); }
    int getMaxFramesNeeded (float stretch, float pitch) override { return engine.getMaxFramesNeeded (stretch, pitch); }
    double getInputPosition() override { return engine.getInputPosition(); }

private:
    StretchEngineHandle engine;
};

std::unique_ptr<StretchEngine> hold (StretchEngineHandle engine)
{
    return std::make_unique<HeldStretchEngine> (std::move (engine));
}

/** The Pro-family modes the player offers: all of the factory's but mode 3, which makes the
    same engine as mode 2 and is not one of the player's modes. */
bool isPlayerProMode (int mode)
{
    return mode >= proEnginePro && mode <= proEngineSoloResampled && mode != proEngineEfficientAlternative;
}
} // namespace

KelvaneEngineFactory& KelvaneEngineFactory::getInstance()
{
    static KelvaneEngineFactory instance;
    return instance;
}

std::unique_ptr<StretchEngine> KelvaneEngineFactory::adoptV3Engine (CKelvaneProV3If* engine)
{
    return hold (StretchEngineHandle (engine));
}

std::unique_ptr<StretchEngine> KelvaneEngineFactory::adoptProEngine (CKelvaneProIf* engine)
{
    return hold (StretchEngineHandle (engine));
}

int KelvaneEngineFactory::makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<StretchEngine>& out)
{
    out.reset();
    const bool isV3 = mode >= firstV3Mode;
    // A mode the player does not offer is refused before the format is looked at.
    if (! isV3 && ! isPlayerProMode (mode))
        return DspStatus::badArgument;

    StretchEngineHandle engine;
    const int status = StretchEngineHandle::make (engine, isV3 ? EngineFamily::v3 : EngineFamily::pro, isV3 ? mode - firstV3Mode : mode,
                                                  blockSize, channels, static_cast<float> (sampleRate));
    if (status == DspStatus::ok)
        out = hold (std::move (engine));
    return status;
}
} // namespace hrbControllableAudio
