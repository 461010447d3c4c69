/*
 * Keeps one counter of rendered samples and converts it to and from bars at the tempo read at that
 * moment, so a tempo change alters the bar time without moving the counter. Setting a time passes
 * through barsToSamples, reading one through samplesToBars. Going to samples divides by the tempo,
 * so setCurrentTime and samplesUntil check tempoKnown first.
 */
#include "player/master/VendrilMasterTimeline.h"

#include <cmath>

VendrilMasterTimeline::VendrilMasterTimeline (hrbControllableAPI::Parameter& outputBpmParameter, hrbControllableAPI::Parameter& triggerPlayModeParameter)
    : outputBpm (*outputBpmParameter.getValue()), triggerPlayMode (&triggerPlayModeParameter)
{
    triggerPlayMode->addListener (this, false);
}

VendrilMasterTimeline::~VendrilMasterTimeline()
{
    triggerPlayMode->removeListener (this, false);
}

double VendrilMasterTimeline::getCurrentTime() const
{
    const int now = getPosition();
    return tempoKnown() ? samplesToBars (now) : now;
}

void VendrilMasterTimeline::setCurrentTime (double time)
{
    position.store (tempoKnown() ? barsToSamples (time) : toSampleDistance (time), std::memory_order_release);
    sortQueue();
    countChange();
}

double VendrilMasterTimeline::getTimePerSample() const
{
    return tempoKnown() ? samplesToBars (1.0) : 1.0;
}

int VendrilMasterTimeline::samplesUntil (double time) const
{
    // In doubles: both terms may lie anywhere in the int range.
    const double samples = tempoKnown() ? std::trunc (barsToSampleCount (time)) : time;
    // Negative for a time already passed. At 120 BPM with the counter at 88000, bar 1 truncates to
    // 88200 and gives 200, the same sample that setCurrentTime would move to.
    return toSampleDistance (samples - getPosition());
}

void VendrilMasterTimeline::advance (int numSamples)
{
    countChange();
    position.fetch_add (numSamples, std::memory_order_acq_rel);
}

double VendrilMasterTimeline::samplesToBars (double samples) const
{
    return samples / sampleRate / 60.0 * outputBpm.get() / beatsPerBar;
}

double VendrilMasterTimeline::barsToSampleCount (double bars) const
{
    // One bar at 120 BPM is 4 / 120 * 60 * 44100 = 88200, plus the rounding excess that the
    // callers truncate away.
    return beatsPerBar * bars / outputBpm.get() * 60.0 * sampleRate + 0.500000001;
}

int VendrilMasterTimeline::barsToSamples (double bars) const
{
    return toSampleDistance (barsToSampleCount (bars));
}

void VendrilMasterTimeline::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter != triggerPlayMode)
    {
        AudioEventTimeline::parameterChanged (parameter);
        return;
    }

    // The bar grid restarts with trigger play mode; the queue re-sorts for the jump back.
    if (triggerPlayMode->getValue()->getAsBool())
        setCurrentTime (0.0);
}
