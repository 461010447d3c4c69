#include "player/sources/stages/SliceAwareResampler.h"

#include "framework/audio/AudioSourceChain.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sources/stages/ResamplingModeValueConverter.h"

#include <cmath>

namespace hrbControllableAudio
{
using Mode = ResamplingModeValueConverter::Mode;

SliceAwareResampler::SliceAwareResampler (hrbControllableAPI::Parameter& totalLengthParameter, hrbControllableAPI::Parameter& nextReadPosition)
    : repeatEvent (new ResamplerRepeatEvent (*this)),
      ratioParameter (getParameter ("resamplingRatio")),
      ratioValue (*ratioParameter->getValue()),
      readPosition (*nextReadPosition.getValue()),
      totalLength (*totalLengthParameter.getValue())
{
    mode.getParameterDef().setValueConverter (new ResamplingModeValueConverter());

    for (int choice : { Mode::sliced, Mode::looped, Mode::variSpeed, Mode::pitchSpeed })
        mode.choices.add (choice);

    mode.defaultValue.set (Mode::looped);
    addParameter (&mode.getParameterDef());

    lengthRatio.value.set (1.0);
    addParameter (&lengthRatio.getParameterDef(), true);

    mode.getParameter().addListener (this, true);
    ratioParameter->addListener (this, true);
}

SliceAwareResampler::~SliceAwareResampler()
{
    mode.getParameter().removeListener (this, true);
    ratioParameter->removeListener (this, true);

    // The queue may outlive this stage; it must not fire an event whose resampler is gone.
    if (auto* queue = repeatEvent->getQueue())
        queue->removeEvent (*repeatEvent);
}

void SliceAwareResampler::setSliceContext (SliceSequencer& reverseSequencer, hrbControllableAPI::Parameter& reverse)
{
    sliceFlags = &reverseSequencer.getPublishedList();
    globalReverse.rebind (*reverse.getValue());
}

void SliceAwareResampler::inputChanged (AudioSourceChain* owningChain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput)
{
    Resampler::inputChanged (owningChain, previousInput, newInput);

    auto* queue = newInput != nullptr && owningChain != nullptr ? owningChain->getEventQueue() : nullptr;

    if (queue == nullptr || repeatEvent->getQueue() == queue)
        return;

    if (auto* previousQueue = repeatEvent->getQueue())
        previousQueue->removeEvent (*repeatEvent);

    queue->addEvent (*repeatEvent);
    scheduleRepeat();
}

void SliceAwareResampler::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != &mode.getParameter() && parameter != ratioParameter)
        return;

    const int m = currentMode();
    const bool lengthFollowsRatio = m == Mode::variSpeed || m == Mode::pitchSpeed;

    // Stored without notification: the loop's timeline reads it through a direct view.
    lengthRatio.getDirect()->store (lengthFollowsRatio ? currentRatio() : 1.0, std::memory_order_relaxed);

    if (m != Mode::sliced)
        silenced.store (false, std::memory_order_relaxed);

    scheduleRepeat();
}

void SliceAwareResampler::startSlice (int sliceCount, double beginTime, double currentTime)
{
    sliceBegin.store (beginTime, std::memory_order_relaxed);
    sliceLength.store (1.0 / juce::jmax (1, sliceCount), std::memory_order_relaxed);
    scheduleRepeat();

    if (currentMode() != Mode::variSpeed)
        jumpToPosition (currentTime);

    silenced.store (false, std::memory_order_relaxed);
}

void SliceAwareResampler::scheduleRepeat()
{
    auto* queue = repeatEvent->getQueue();

    if (queue == nullptr || ! isRepeating())
        return;

    const auto& timeline = queue->getTimeline();
    const double limit = timeline.getCurrentTime() + timeline.getTimePerSample();
    const double step = sliceLength.load (std::memory_order_relaxed) / currentRatio();

    // A ratio written past its limits (0, negative, not a number) has no step to move by.
    if (! (step > 0.0 && std::isfinite (step) && std::isfinite (limit)))
        return;

    // The first begin + k × step beyond the next sample: counted at once rather than step by
    // step, so that a timeline far ahead of the slice costs no more than one near it. Rounding
    // may leave the count one short, which the loop makes up.
    double time = sliceBegin.load (std::memory_order_relaxed) + step;

    if (time <= limit)
        time += (std::floor ((limit - time) / step) + 1.0) * step;

    while (time <= limit)
        time += step;

    repeatEvent->setTime (time);
}

double SliceAwareResampler::applyReverse (double x) noexcept
{
    const auto* list = sliceFlags->acquire();
    const int n = list != nullptr ? list->getNumValues() : 0;
    bool anyReversed = false;

    for (int k = 0; k < n && ! anyReversed; ++k)
        anyReversed = list->getValue (k) > 0.5;

    const bool global = globalReverse.get();

    if (global && ! anyReversed)
        return 1.0 - x;

    // The 0.001 keeps a time a hair before a slice start in that slice; from 0.999 on it would
    // name the slice after the last one, so the index is held inside the list.
    const int i = static_cast<int> (juce::jlimit (0.0, static_cast<double> (juce::jmax (0, n - 1)), (x + 0.001) * n));
    const bool own = n > 0 && list->getValue (i) > 0.5;

    if (own != global)
        return (1.0 - (i + 1.0) / n) + (x - static_cast<double> (i) / n);

    return x;
}

void SliceAwareResampler::jumpToPosition (double loopTime)
{
    const int length = totalLength.get();

    // Without a sample there is no position to go to; the blocks stay silent until one arrives.
    if (length < 1 || ! std::isfinite (loopTime))
        return;

    const bool withFlags = sliceFlags != nullptr;
    const double x = withFlags ? applyReverse (loopTime) : loopTime;
    double position = std::fmod (std::trunc (length * x + 0.500000001), static_cast<double> (length));

    if (position < 0.0)
        position += length;

    const int p = static_cast<int> (position);

    if (withFlags && (p == readPosition.get() || currentRatio() == 1.0))
        return;

    readPosition.set (p);
}

void SliceAwareResampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (silenced.load (std::memory_order_relaxed) || totalLength.get() < 1)
    {
        info.clearActiveBufferRegion();
        return;
    }

    Resampler::getNextAudioBlock (info);
}

void SliceAwareResampler::ResamplerRepeatEvent::perform()
{
    switch (resampler.currentMode())
    {
        case Mode::sliced:
            resampler.silenced.store (true, std::memory_order_relaxed);
            break;

        case Mode::looped:
            resampler.jumpToPosition (resampler.getSliceBegin());
            resampler.scheduleRepeat();
            break;

        default:
            break;
    }
}

juce::String SliceAwareResampler::ResamplerRepeatEvent::describe()
{
    return "ResamplerRepeatEvent at " + juce::String (getTime()) + " with sliceBeginTime=" + juce::String (resampler.getSliceBegin());
}
} // namespace hrbControllableAudio
