/*
 * Swaps a loop's current sample for a pending one under the sample source's lock. Arming stores
 * the time and the sample and then raises a flag; the swap can be set off by the timeline, by a
 * change of "playing" or by the source itself, and the first to finish it lowers the flag, so
 * later ones find nothing to do. The outgoing sample must get a release job first; otherwise it is
 * put back and the event stays armed for a later snap.
 */
#include "player/sources/sample/ReplaceSampleEvent.h"

#include "framework/lib/values/StoredWord.h"
#include "library/samples/SamplePreparationThread.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/sources/sample/VendrilSampleAudioSource.h"

#include <cmath>

ReplaceSampleEvent::ReplaceSampleEvent (hrbControllableAudio::VendrilSampleAudioSource& sampleSource, LoopSampleHost& owningLoop,
                                        SamplePreparationThread& thread)
    : AbstractAudioEvent (replacePriority),
      source (sampleSource),
      loop (owningLoop),
      preparationThread (thread),
      totalLength (sampleSource.getParameter ("totalLength")),
      nextReadPosition (sampleSource.getParameter ("nextReadPosition"))
{
    for (auto& job : releaseJobs)
        job = new ReleaseSampleJob (thread);
}

ReplaceSampleEvent::~ReplaceSampleEvent()
{
    if (playingParameter != nullptr)
        playingParameter->removeListener (this, true);
}

void ReplaceSampleEvent::bindToLoop (hrbControllableAPI::Parameter& playingFlag, hrbControllableAPI::Parameter& triggerFlag)
{
    // A second call drops the earlier registration first, so the event does not listen to two
    // parameters.
    if (playingParameter != nullptr)
        playingParameter->removeListener (this, true);

    playingParameter = &playingFlag;
    playing.rebind (*playingFlag.getValue());
    trigger.rebind (*triggerFlag.getValue());
    playingFlag.addListener (this, true);
}

void ReplaceSampleEvent::arm (PreparedSample::Ptr sample)
{
    setTime (loop.getNextSnapTime (false));
    pending = std::move (sample);
    // Raised last, so a thread that sees the flag also sees the time and the sample.
    armed.store (1, std::memory_order_release);
}

bool ReplaceSampleEvent::isLoopActive() const
{
    return playing.get() || trigger.get();
}

void ReplaceSampleEvent::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == playingParameter && isEnabled())
        perform();
}

int ReplaceSampleEvent::getNumFreeReleaseJobs() const noexcept
{
    int free = 0;
    for (const auto& job : releaseJobs)
        free += job->isFree() ? 1 : 0;
    return free;
}

bool ReplaceSampleEvent::isPreparationOrMessageThread() const
{
    if (juce::Thread::getCurrentThreadId() == preparationThread.getThreadId())
        return true;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

bool ReplaceSampleEvent::release (PreparedSample::Ptr& sample)
{
    for (auto& job : releaseJobs)
    {
        if (! job->takeSample (sample))
            continue;

        if (isPreparationOrMessageThread())
        {
            preparationThread.addJob (job, true);
            return true;
        }

        if (preparationThread.addJobFromAudioThread (job.get()))
            return true;

        // A refused hand-over returns the sample, so that perform can put it back into the source;
        // no further job is tried.
        job->giveBack (sample);
        return false;
    }

    return false;
}

void ReplaceSampleEvent::perform()
{
    const juce::ScopedLock hold (source.getSampleLock());

    // Checked again under the lock: parameterChanged looks at the flag without it, and another
    // thread may have performed the event in between.
    if (! isEnabled())
        return;

    auto& lengthWord = *hrbControllableLib::storedWordOf<int> (*totalLength->getValue());
    auto& positionWord = *hrbControllableLib::storedWordOf<int> (*nextReadPosition->getValue());
    const int oldLength = lengthWord.load (std::memory_order_relaxed);
    const int oldPosition = positionWord.load (std::memory_order_relaxed);
    const int newLength = pending != nullptr ? pending->getForwardBuffer().getNumSamples() : 0;
    // The fraction already played carries over: position 12000 of 48000 with a new length of 96000
    // gives 96000 * 0.25 = 24000. An old length of 0 would divide by zero, so it starts at 0; a
    // null pending sample has length 0 and also gives 0.
    const int newPosition = oldLength > 0 ? static_cast<int> (std::lround (newLength * (static_cast<double> (oldPosition) / oldLength))) : 0;

    auto old = source.takeCurrentSample();
    if (old != nullptr && ! release (old))
    {
        // Every release job still holds an earlier sample: keep this one and try at the next snap.
        source.setCurrentSample (std::move (old));
        // The pending sample, the flag and "rendering" stay as they are, so the source's timer
        // asks for no other rendering until this one has gone in.
        setTime (loop.getNextSnapTime (true));
        return;
    }

    source.setCurrentResult (std::move (pending));
    positionWord.store (newPosition, std::memory_order_relaxed);
    lengthWord.store (newLength, std::memory_order_relaxed);
    source.clearRendering();
    nextReadPosition->notifyListeners (false);
    totalLength->notifyListeners (false);
    armed.store (0, std::memory_order_release);
}

juce::String ReplaceSampleEvent::describe()
{
    const juce::ScopedLock hold (source.getSampleLock());
    return "ReplaceSampleEvent (Priority=" + juce::String (getPriority()) + ", sample=" + (pending != nullptr ? pending->getKey() : juce::String ("0")) + ")";
}
