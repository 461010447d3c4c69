#pragma once

#include "dsp/stretch/engines/v3/CKelvaneStagedV3Core.h"
#include "dsp/stretch/vocoder/CPhaseVocoderV3mobile.h"

/** The smaller efficient V3 core: the staged V3 core with the smaller V3 phase vocoder. Up to a
    time factor of 1.5 it takes hops of frameSize / 4 (half the frames of the efficient core), above
    it the efficient core's table. Transient mode only for very long repetition; no side input,
    no transient positions, and no input-position correction.

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneEffV3mobileCore : public CKelvaneStagedV3Core
{
public:
    static constexpr float quarterHopFactor = 1.5f;

    CKelvaneEffV3mobileCore (int channels, float sampleRate, float minFactor);

    /** frameSize / 4 up to factor 1.5 (not repeating), otherwise the efficient core's hops. */
    static Hops hopsFor (int frameSize, float factor, bool repeating) noexcept;
    static bool acceptsMinFactor (float sampleRate, float minFactor) noexcept;

    /** Also makes the hops the input and output hops. */
    void chooseHops (float* factor) override;
    void setTransientPosition (int) override {}
    bool isTransientPassed() const override { return true; }

    const CPhaseVocoderV3mobile& getVocoder() const noexcept { return vocoder; }

protected:
    Hops hopsForFactor (float factor, bool repeating) const noexcept override;
    bool wantsTransientMode() const noexcept override;
    void placeAfterFactors (bool first, bool keepPosition) noexcept override;

private:
    CPhaseVocoderV3mobile vocoder;
};
