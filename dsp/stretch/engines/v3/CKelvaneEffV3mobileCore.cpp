/*
 * Pairs the staged core with the smaller vocoder and a hop table that starts with longer hops,
 * then defers to the efficient core's table.
 */
#include "dsp/stretch/engines/v3/CKelvaneEffV3mobileCore.h"

#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"

CKelvaneEffV3mobileCore::CKelvaneEffV3mobileCore (int channelCount, float rate, float smallestFactor)
    : CKelvaneStagedV3Core (channelCount, rate, smallestFactor, vocoder)
{
}

CKelvaneStagedV3Core::Hops CKelvaneEffV3mobileCore::hopsFor (int frameSize, float factor, bool repeating) noexcept
{
    // With frameSize 4096, factor 1.5 gives hops 1024 and 1536; just above it, factor 1.6 falls to
    // 512 and 819.
    if (! repeating && factor <= quarterHopFactor)
        return hopsFromAnalysis (frameSize / 4, factor);
    return CKelvaneEffV3Core::hopsFor (frameSize, factor, repeating);
}

bool CKelvaneEffV3mobileCore::acceptsMinFactor (float sampleRate, float minFactor) noexcept
{
    return hopsServeMinFactor (sampleRate, minFactor, hopsFor);
}

void CKelvaneEffV3mobileCore::chooseHops (float* factor)
{
    // The base call has to come first, as it picks the hops that are copied below.
    CKelvaneStagedV3Core::chooseHops (factor);
    inputHop = analysisHop;
    outputHop = synthesisHop;
}

CKelvaneStagedV3Core::Hops CKelvaneEffV3mobileCore::hopsForFactor (float factor, bool repeating) const noexcept
{
    return hopsFor (frameSize, factor, repeating);
}

bool CKelvaneEffV3mobileCore::wantsTransientMode() const noexcept
{
    return repeatCount > V3EngineLimits::transientRepeatCount;
}

void CKelvaneEffV3mobileCore::placeAfterFactors (bool first, bool keepPosition) noexcept
{
    if (! keepPosition || first)
    {
        targetPosition = outputTime;
        resampleFactor = pitchFactor;
        return;
    }
    // The delay is fixed at half a frame whatever the analysis hop, so a hop change alone does not
    // shift the target. At pitch 2 and frameSize 4096 the target lies 1024 past outputTime.
    const double half = frameSize / 2;
    targetPosition = outputTime - (half / pitchFactor - half);
    resampleFactor = catchUpFactor();
}
