/*
 * Supplies the staged core with a vocoder, a hop table and the position bookkeeping for factor
 * changes. The same static table serves the check of a minimum factor and the running engine, so
 * both see the same hops. After a change of hops, placeAfterFactors moves the output target and
 * corrects the reported input position relative to the first factors.
 */
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"

#include "dsp/stretch/engines/v3/V3EngineLimits.h"

#include <cassert>

// The base constructor runs before the vocoder member is constructed, so it may keep the reference
// but not use the object.
CKelvaneEffV3Core::CKelvaneEffV3Core (int channelCount, float rate, float smallestFactor)
    : CKelvaneStagedV3Core (channelCount, rate, smallestFactor, vocoder)
{
    vocoder.setSideInputEnabled (0);
    // Without the release every stretch above 1 repeats each click in the frames that still hold it.
    vocoder.setTransientRelease (true);
}

CKelvaneStagedV3Core::Hops CKelvaneEffV3Core::hopsFor (int frameSize, float factor, bool repeating) noexcept
{
    // Shorter analysis hops at larger factors hold the synthesis hop near or below q. With
    // frameSize 4096, factor 2 gives hops 512 and 1024, while factor 3 gives 256 and 768.
    const int q = frameSize / 4;
    int analysis = q;
    if (repeating)
        analysis = q >> 3;
    else if (factor <= 2.2f)
        analysis = q >> 1;
    else if (factor <= 3.2f)
        analysis = q >> 2;
    else if (factor <= 5.2f)
        analysis = q >> 3;
    else if (factor <= 10.0f)
        analysis = q >> 4;
    // Larger single-stage factors never occur: frames repeat above 6.
    assert (repeating || factor <= 10.0f);
    return hopsFromAnalysis (analysis, factor);
}

bool CKelvaneEffV3Core::acceptsMinFactor (float sampleRate, float minFactor) noexcept
{
    return hopsServeMinFactor (sampleRate, minFactor, hopsFor);
}

CKelvaneStagedV3Core::Hops CKelvaneEffV3Core::hopsForFactor (float factor, bool repeating) const noexcept
{
    return hopsFor (frameSize, factor, repeating);
}

bool CKelvaneEffV3Core::wantsTransientMode() const noexcept
{
    return repeatCount > V3EngineLimits::transientRepeatCount || repeatMode != 0;
}

void CKelvaneEffV3Core::placeAfterFactors (bool first, bool keepPosition) noexcept
{
    if (first)
        initialAnalysisHop = analysisHop;
    // Time accounting: D is the analysis delay, P the input position it implies.
    const double delay = frameSize / 2 + analysisHop - initialAnalysisHop;
    // For frameSize 4096, first factor 2 and hop 512, the delay is 2048 and the position 1024,
    // which becomes the base. A later factor 4 with hop 128 gives delay 1664 and position 1152, so
    // the offset becomes 128.
    const double position = (delay * timeFactor - frameSize / 2) * inverseTimeFactor;
    if (! keepPosition || first)
    {
        jumpToTarget (delay);
        if (first)
        {
            inputPositionOffset = 0;
            inputPositionBase = static_cast<int> (position);
        }
        else
        {
            inputPositionOffset = static_cast<int> (position - inputPositionBase);
        }
    }
    else
    {
        moveTarget (delay);
        inputPositionOffset = static_cast<int> (position - inputPositionBase);
    }
}

void CKelvaneEffV3Core::setCrossoverFrequency (float hertz) noexcept
{
    // The vocoder works in bins; CKelvaneProCore calls this again after each accepted factor
    // change, as its crossover depends on the stretch.
    vocoder.setCrossoverBin (binForFrequency (hertz));
}

void CKelvaneEffV3Core::setTransientPosition (int position)
{
    vocoder.setTransientPosition (position);
}

bool CKelvaneEffV3Core::isTransientPassed() const
{
    return vocoder.getTransientPosition() <= vocoder.getReducedTransientPosition();
}
