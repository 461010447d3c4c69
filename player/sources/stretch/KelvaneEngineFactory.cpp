#include "player/sources/stretch/KelvaneEngineFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/vector/VectorOps.h"

namespace hrbControllableAudio
{
namespace
{
using ProEngineMaker = int (*) (CKelvaneProIf** out, int blockSize, int channels, float sampleRate, int mode);

/** The factory of each Pro-family mode this build has an engine for; null for the others, which
    are then refused as the engine factories refuse a mode they do not know. Each Pro-family
    engine adds its mode here with one line, "case <mode>: return &makeProEngine;". */
ProEngineMaker proEngineMaker (int mode)
{
    switch (mode)
    {
        case 0:
        case 1:
        case 2: return &makeProEngine;
        case 4: return &makeProEngine;
        case 5: return &makeProEngine;
        default:
            return nullptr;
    }
}

void destroyEngine (CKelvaneProV3If*& engine)
{
    destroyV3Engine (engine);
    engine = nullptr;
}

void destroyEngine (CKelvaneProIf*& engine)
{
    destroyProEngine (&engine);
}

/** An engine of one family behind the handle; the two interfaces share these operations. */
template <typename Engine>
class AdoptedStretchEngine final : public StretchEngine
{
public:
    explicit AdoptedStretchEngine (Engine* owned) : engine (owned) {}
    ~AdoptedStretchEngine() override { destroyEngine (engine); }

    int setOutputBlockSize (int frames) override { return engine->setOutputBlockSize (frames); }
    int process (float** in, int inFrames, float** out) override { return engine->process (in, inFrames, out); }
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override { return engine->setStretchPitch (stretch, pitch, keepPosition); }
    int setFormantFactor (float factor) override { return engine->setFormantFactor (factor); }
    int reset() override { return engine->reset(); }
    int getMaxFramesNeeded (float stretch, float pitch) override { return engine->getMaxFramesNeeded (stretch, pitch); }
    double getInputPosition() override { return static_cast<double> (engine->getInputPosition()); }

private:
    Engine* engine;
};
} // namespace

KelvaneEngineFactory& KelvaneEngineFactory::getInstance()
{
    static KelvaneEngineFactory instance;
    return instance;
}

std::unique_ptr<StretchEngine> KelvaneEngineFactory::adoptV3Engine (CKelvaneProV3If* engine)
{
    return std::make_unique<AdoptedStretchEngine<CKelvaneProV3If>> (engine);
}

std::unique_ptr<StretchEngine> KelvaneEngineFactory::adoptProEngine (CKelvaneProIf* engine)
{
    return std::make_unique<AdoptedStretchEngine<CKelvaneProIf>> (engine);
}

int KelvaneEngineFactory::makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<StretchEngine>& out)
{
    out.reset();
    const auto rate = static_cast<float> (sampleRate);

    if (mode >= firstV3Mode)
    {
        CKelvaneProV3If* engine = nullptr;
        const int status = makeV3Engine (&engine, blockSize, channels, rate, mode - firstV3Mode, v3MinimumFactor);

        if (status == DspStatus::ok)
            out = adoptV3Engine (engine);

        return status;
    }

    const auto make = proEngineMaker (mode);

    if (make == nullptr)
        return DspStatus::badArgument;

    CKelvaneProIf* engine = nullptr;
    const int status = make (&engine, blockSize, channels, rate, mode);

    if (status == DspStatus::ok)
        out = adoptProEngine (engine);

    return status;
}
} // namespace hrbControllableAudio
