#pragma once

#include <atomic>

/** A stage that a crossfading chain can render a second time without advancing it: the chain
    sets memorizing and calls memorizeState before that pass, clears it and calls restoreState
    after. */
class CrossfadeableSource
{
public:
    virtual ~CrossfadeableSource() = default;

    virtual void memorizeState() {}
    virtual void restoreState() {}

    bool isMemorizing() const noexcept { return memorizing.load (std::memory_order_relaxed); }
    void setMemorizing (bool shouldMemorize) noexcept { memorizing.store (shouldMemorize, std::memory_order_relaxed); }

private:
    std::atomic<bool> memorizing { false };
};
