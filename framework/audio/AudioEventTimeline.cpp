#include "framework/audio/AudioEventTimeline.h"

#include "framework/audio/AudioEventQueue.h"

namespace hrbControllableAudio
{
AudioEventTimeline::AudioEventTimeline()
{
    auto& parameter = currentTime.getParameterDef();
    addParameter (&parameter, true);
    currentTimeShortcut.rebind (*parameter.getValue());
    parameter.addListener (this, true);
}

AudioEventTimeline::~AudioEventTimeline()
{
    currentTime.getParameter().removeListener (this, true);
}

void AudioEventTimeline::sortQueue()
{
    if (auto* owner = queue.load (std::memory_order_acquire))
        owner->sortEvents();
}

void AudioEventTimeline::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    countChange();
    const double now = getCurrentTime();

    if (lastTime > now)
        sortQueue();

    lastTime = now;
}
} // namespace hrbControllableAudio
