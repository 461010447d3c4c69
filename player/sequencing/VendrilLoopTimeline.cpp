#include "player/sequencing/VendrilLoopTimeline.h"

#include <cmath>

VendrilLoopTimeline::VendrilLoopTimeline (hrbControllableAPI::Parameter& totalLengthParameter, hrbControllableAPI::Parameter& lengthRatioParameter)
    : totalLength (*totalLengthParameter.getValue()), lengthRatio (*lengthRatioParameter.getValue())
{
    auto& time = *getCurrentTimeParameter();
    time.getMinimum()->setFromDouble (0.0);
    time.getMaximum()->setFromDouble (1.0);
}

bool VendrilLoopTimeline::isRunning() const
{
    // Loop time only runs forward: a ratio that is not a positive number would turn the distances
    // round and make an event due forever.
    const double ratio = lengthRatio.get();
    return totalLength.get() >= 1 && ratio > 0.0 && std::isfinite (ratio);
}

double VendrilLoopTimeline::getTimePerSample() const
{
    return isRunning() ? lengthRatio.get() / totalLength.get() : -1.0;
}

int VendrilLoopTimeline::samplesUntil (double time) const
{
    if (! isRunning())
        return -1;

    // The tiny excess makes an exact half round up despite the binary fractions of the times.
    return toSampleDistance (totalLength.get() * (time - getCurrentTime()) / lengthRatio.get() + 0.500000001);
}

void VendrilLoopTimeline::advance (int numSamples)
{
    if (isRunning())
        setCurrentTime (getCurrentTime() + numSamples * lengthRatio.get() / totalLength.get());
}

bool VendrilLoopTimeline::isNotPast (double time) const
{
    return isRunning() && getCurrentTime() - time < getTimePerSample();
}
