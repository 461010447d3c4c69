#pragma once

#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"

#include <vector>

namespace v3test
{
/** Buffers for one frame of a core: the step's input and, in place, its output. */
class CoreFrameRunner
{
public:
    explicit CoreFrameRunner (CKelvaneCoreBase& frameCore)
        : core (frameCore), storage (static_cast<size_t> (frameCore.getChannels()),
                                     std::vector<float> (static_cast<size_t> (frameCore.getFrameOutputCapacity()), 0.0f))
    {
        for (auto& channel : storage)
            pointers.push_back (channel.data());
    }

    /** Runs one frame (all its sub-steps) over a hop of `value` and returns its output frames. */
    int runFrame (float value = 0.0f)
    {
        for (auto& channel : storage)
            std::fill_n (channel.begin(), core.getStepInputLength(), value);
        const int steps = core.getStepCount (0);
        int produced = 0;
        for (int i = 0; i < steps; ++i)
            produced = core.processStep (pointers.data(), nullptr, pointers.data(), core.getStepIndex());
        return produced;
    }

    float** buffers() { return pointers.data(); }

private:
    CKelvaneCoreBase& core;
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
};
} // namespace v3test
