#pragma once

#include "player/sources/stretch/StretchEngineFactory.h"

class CKelvaneProIf;
class CKelvaneProV3If;

namespace hrbControllableAudio
{
/** The engine factory of the running program, over the factories of the time-stretch layer:
    modes from 10 up make V3 engines of type mode - 10 (10 "Pro V3", 11 "Efficient V3") for the
    smallest factor 0.1; modes 0, 1, 2, 4 and 5 make Pro-family engines of that mode. A mode whose
    engine this build does not have is refused with DspStatus::badArgument, as the engine
    factories refuse an unknown mode. Stateless; any thread but the audio thread may use it. */
class KelvaneEngineFactory final : public StretchEngineFactory
{
public:
    /** The process-wide instance. */
    static KelvaneEngineFactory& getInstance();

    int makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<StretchEngine>& out) override;

    /** Takes ownership of an engine from makeV3Engine; the returned engine destroys it with
        destroyV3Engine. */
    static std::unique_ptr<StretchEngine> adoptV3Engine (CKelvaneProV3If* engine);

    /** Takes ownership of a Pro-family engine; the returned engine destroys it with destroyProEngine. */
    static std::unique_ptr<StretchEngine> adoptProEngine (CKelvaneProIf* engine);

    /** Modes from this one up are V3 engines of type mode − firstV3Mode. */
    static constexpr int firstV3Mode = 10;
};
} // namespace hrbControllableAudio
