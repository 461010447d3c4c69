/*
 * Puts the Pro and V3 engines behind the one ContractEngine interface and lists the rows the
 * contract suite runs over. A row's make function calls the matching factory and, on success,
 * hands the raw engine to an adapter that owns it and forwards each call. If the factory fails,
 * make returns null. The same sample rate serves every row.
 */
#include "tests/dsp/stretch/engines/EngineContract.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/stretch/engines/v3/CKelvaneProCore.h"
#include "dsp/stretch/engines/v3/CKelvaneProV3.h"
#include "dsp/vector/VectorOps.h"

namespace enginecontract
{
namespace
{
constexpr float rate = 44100.0f;
// Only the V3 factory takes a minimum factor; the Pro factory has no such argument.
constexpr float playerMinFactor = 0.1f;

class V3Engine final : public ContractEngine
{
public:
    explicit V3Engine (CKelvaneProV3If* created) : engine (created) {}
    // The V3 destroy function takes the pointer itself, while the Pro one below takes its address.
    ~V3Engine() override { destroyV3Engine (engine); }

    int process (float** in, int inFrames, float** out) override { return engine->process (in, inFrames, out); }
    int setOutputBlockSize (int frames) override { return engine->setOutputBlockSize (frames); }
    // The last argument is fixed at false for both adapters, so the suite cannot vary it. The
    // pitch pointer goes straight through, and what the engine writes there reaches the caller.
    int setStretchPitch (float stretch, float* pitch) override { return engine->setStretchPitch (stretch, pitch, false); }
    int reset() override { return engine->reset(); }
    int flush (float** out) override { return engine->flush (out); }
    // Engines without a CKelvaneProCore inside report 0, as the interface asks.
    long long exhaustedFrames() const override { return proCore() != nullptr ? proCore()->getExhaustedFrames() : 0; }
    long long droppedFrames() const override { return proCore() != nullptr ? proCore()->getDroppedFrames() : 0; }

private:
    // Finds the core in two casts, first to the concrete engine and then from its core to
    // CKelvaneProCore. Either may fail, and the result is then null.
    const CKelvaneProCore* proCore() const
    {
        auto* v3 = dynamic_cast<CKelvaneProV3*> (engine);
        // Casting the address instead of the reference gives null on a mismatch, where a reference
        // cast would throw.
        return v3 != nullptr ? dynamic_cast<const CKelvaneProCore*> (&v3->getCore()) : nullptr;
    }

    CKelvaneProV3If* engine;
};

// Leaves exhaustedFrames and droppedFrames at the base class's 0.
class ProEngine final : public ContractEngine
{
public:
    explicit ProEngine (CKelvaneProIf* created) : engine (created) {}
    ~ProEngine() override { destroyProEngine (&engine); }

    int process (float** in, int inFrames, float** out) override { return engine->process (in, inFrames, out); }
    int setOutputBlockSize (int frames) override { return engine->setOutputBlockSize (frames); }
    int setStretchPitch (float stretch, float* pitch) override { return engine->setStretchPitch (stretch, pitch, false); }
    int reset() override { return engine->reset(); }
    int flush (float** out) override { return engine->flush (out); }

private:
    CKelvaneProIf* engine;
};

// The mode is a template argument because a row stores a plain function pointer, which has no room
// for a captured value. Each mode thus gets a function of its own.
template <int mode>
std::unique_ptr<ContractEngine> makePro (int channels, int maxBlockSize)
{
    CKelvaneProIf* engine = nullptr;
    if (makeProEngine (&engine, maxBlockSize, channels, rate, mode) != DspStatus::ok)
        return nullptr;
    // From here the adapter owns the engine and its destructor releases it.
    return std::make_unique<ProEngine> (engine);
}

template <int type>
std::unique_ptr<ContractEngine> makeV3 (int channels, int maxBlockSize)
{
    CKelvaneProV3If* engine = nullptr;
    if (makeV3Engine (&engine, maxBlockSize, channels, rate, type, playerMinFactor) != DspStatus::ok)
        return nullptr;
    return std::make_unique<V3Engine> (engine);
}
} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and can be used while other source files initialise their statics.
const std::vector<EngineRow>& engineRows()
{
    // Rows that leave out the product limit get the default, infinity. SoloV3 spells it out only
    // because the solo flag comes after it in the struct.
    static const std::vector<EngineRow> rows {
        { "ProV3", makeV3<v3EngineProV3> },
        { "EfficientV3", makeV3<v3EngineEfficientV3> },
        { "Pro", makePro<proEnginePro>, StretchLimits::maxFactorProduct },
        { "Transient", makePro<proEngineTransient>, StretchLimits::maxFactorProduct },
        { "Efficient", makePro<proEngineEfficient>, StretchLimits::maxFactorProduct },
        { "EfficientMode3", makePro<proEngineEfficientAlternative>, StretchLimits::maxFactorProduct },
        { "Solo", makePro<proEngineSolo>, StretchLimits::maxFactorProduct, true },
        { "SoloResampled", makePro<proEngineSoloResampled>, StretchLimits::maxFactorProduct, true },
        { "SoloV3", makeV3<v3EngineSoloV3>, std::numeric_limits<float>::infinity(), true },
    };
    return rows;
}
} // namespace enginecontract
