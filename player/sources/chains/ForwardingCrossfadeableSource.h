#pragma once

#include "framework/audio/CrossfadeableSource.h"

namespace hrbControllableAudio
{
/** The crossfadeable face of an adapter: passes the crossfading chain's memorize and restore on to
    the wrapped source, with its memorizing flag set for the pass in between. A wrapped source that
    is not crossfadeable is left alone. Called on the rendering thread. */
class ForwardingCrossfadeableSource : public CrossfadeableSource
{
public:
    /** The wrapped source's crossfadeable view, or null when it has none. */
    explicit ForwardingCrossfadeableSource (CrossfadeableSource* wrappedView) noexcept : forwardedTo (wrappedView) {}

    void memorizeState() override
    {
        if (forwardedTo != nullptr)
        {
            forwardedTo->setMemorizing (true);
            forwardedTo->memorizeState();
        }
    }

    void restoreState() override
    {
        if (forwardedTo != nullptr)
        {
            forwardedTo->setMemorizing (false);
            forwardedTo->restoreState();
        }
    }

    bool forwardsToASource() const noexcept { return forwardedTo != nullptr; }

private:
    CrossfadeableSource* const forwardedTo;
};
} // namespace hrbControllableAudio
