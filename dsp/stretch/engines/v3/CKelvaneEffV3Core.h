#pragma once

#include "dsp/stretch/engines/v3/CKelvaneStagedV3Core.h"
#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"

/** The core of "Efficient V3" (and the vocoder inside "Pro V3"): the staged V3 core with the full
    V3 phase vocoder (transient states, onset shift, side input, transient release), hops of at most frameSize / 8,
    transient mode whenever repeat mode is on, and an input-position correction for hop changes.

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneEffV3Core : public CKelvaneStagedV3Core
{
public:
    CKelvaneEffV3Core (int channels, float sampleRate, float minFactor);

    /** Hops for factor f (with q = frameSize / 4): q/2 up to 2.2, q/4 up to 3.2, q/8 up to 5.2,
        q/16 up to 10; q/8 whenever frames repeat. The synthesis hop is the nearest whole number to
        analysis hop x f. */
    static Hops hopsFor (int frameSize, float factor, bool repeating) noexcept;
    /** Whether an engine at this rate can serve minFactor (see hopsServeMinFactor). */
    static bool acceptsMinFactor (float sampleRate, float minFactor) noexcept;

    void setTransientPosition (int position) override;
    bool isTransientPassed() const override;

    /** The side input of the vocoder (used by the core of "Pro V3"). */
    void setSideInputEnabled (bool enabled) noexcept { vocoder.setSideInputEnabled (enabled ? 1 : 0); }
    bool getSideInputEnabled() const noexcept { return vocoder.getSideInputEnabled() != 0; }
    void setCrossoverFrequency (float hertz) noexcept;

    const CPhaseVocoderV3& getVocoder() const noexcept { return vocoder; }

protected:
    Hops hopsForFactor (float factor, bool repeating) const noexcept override;
    bool wantsTransientMode() const noexcept override;
    void placeAfterFactors (bool first, bool keepPosition) noexcept override;

private:
    CPhaseVocoderV3 vocoder;
};
