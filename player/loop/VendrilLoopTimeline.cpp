/*
 * Converts between sample counts and a loop time ranging from 0 to 1, reading total length and
 * length ratio afresh on each call; with length 1000 and ratio 0.5, advancing 100 samples adds
 * 0.05.
 */
#include "player/loop/VendrilLoopTimeline.h"

VendrilLoopTimeline::VendrilLoopTimeline (hrbControllableAPI::Parameter& totalLengthParameter, hrbControllableAPI::Parameter& lengthRatioParameter)
    : totalLength (*totalLengthParameter.getValue()), lengthRatio (*lengthRatioParameter.getValue())
{
    auto& time = *getCurrentTimeParameter();
    time.getMinimum()->setFromDouble (0.0);
    time.getMaximum()->setFromDouble (1.0);
}

double VendrilLoopTimeline::getTimePerSample() const
{
    const int length = totalLength.get();
    return length < 1 ? -1.0 : lengthRatio.get() / length;
}

int VendrilLoopTimeline::samplesUntil (double time) const
{
    const int length = totalLength.get();

    if (length < 1)
        return -1;

    // The tiny excess makes an exact half round up despite the binary fractions of the times.
    return static_cast<int> (length * (time - getCurrentTime()) / lengthRatio.get() + 0.500000001);
}

void VendrilLoopTimeline::advance (int numSamples)
{
    // Read once, so the check and the division see the same length.
    const int length = totalLength.get();

    if (length >= 1)
        setCurrentTime (getCurrentTime() + numSamples * lengthRatio.get() / length);
}

bool VendrilLoopTimeline::isNotPast (double time) const
{
    // A time less than one sample behind still counts; without a length, the -1 step makes this
    // false for times within 0 to 1.
    return getCurrentTime() - time < getTimePerSample();
}
