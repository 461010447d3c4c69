/*
 * Keeps a queue's clock consistent: a change of the current time raises the change count first,
 * and a step backwards then has the attached queue sort itself again.
 */
#include "framework/audio/AudioEventTimeline.h"

#include "framework/audio/AudioEventQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

int AudioEventTimeline::toSampleDistance (double samples) noexcept
{
    if (std::isnan (samples))
        return 0;

    // Both int limits are exact as doubles, so a distance of 3e9 becomes 2147483647. NaN has to be
    // caught earlier, because clamp would hand it through unchanged.
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return static_cast<int> (std::clamp (samples, lowest, highest));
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
