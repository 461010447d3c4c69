#pragma once

#include "framework/handle/ParameterHandles.h"
#include "library/samples/VendrilSampleManager.h"
#include "player/loop/LoopEngineServices.h"
#include "player/sequencing/SnapParameterFactory.h"
#include "tests/support/TemporaryFolder.h"

#include <memory>
#include <vector>

namespace vendril::test
{
/** The engine as a loop sees it: a real sample manager over a temporary cache folder, the snap
    factory and the master chain's parameters (master and output tempo 120), sixteen output buses
    and a loop array. It records the engine operations the loops call (in lists reserved ahead, so
    recording allocates nothing) and lets the trigger synchronisation answer "at once" or "wait". */
class FakeLoopEngine final : public LoopEngineServices
{
public:
    struct Trigger
    {
        int slot;
        bool on;
        float velocity;
    };

    struct Registration
    {
        VendrilLoop* loop;
        bool on;
    };

    struct Resync
    {
        VendrilLoop *a, *b;
    };

    FakeLoopEngine()
    {
        RenderCacheSettings settings;
        settings.folder = folder.getChildFile ("cache");
        manager = std::make_unique<VendrilSampleManager> (nullptr, settings);
        masterBpm.defaultValue.set (120.0);
        outputBpm.defaultValue.set (120.0);
        triggers.reserve (1 << 16);
        registrations.reserve (1 << 16);
        resyncs.reserve (1 << 16);
    }

    SnapParameterFactory& getSnapParameterFactory() override { return snaps; }
    hrbControllableAPI::Parameter& getMasterBpmParameter() override { return masterBpm.getParameter(); }
    hrbControllableAPI::Parameter& getOutputBpmParameter() override { return outputBpm.getParameter(); }
    VendrilSampleManager& getSampleManager() override { return *manager; }
    int getNumOutputBuses() const override { return 16; }

    int indexOfLoop (const VendrilLoop& loop) const override
    {
        for (size_t i = 0; i < loops.size(); ++i)
            if (loops[i] == &loop)
                return static_cast<int> (i);

        return -1;
    }

    void trigger (int slot, bool on, float velocity) override
    {
        if (triggers.size() < triggers.capacity())
            triggers.push_back ({ slot, on, velocity });
    }

    void resyncLoops (VendrilLoop* a, VendrilLoop* b) override
    {
        if (resyncs.size() < resyncs.capacity())
            resyncs.push_back ({ a, b });
    }

    bool registerTrigger (VendrilLoop& loop, bool on) override
    {
        if (registrations.size() < registrations.capacity())
            registrations.push_back ({ &loop, on });

        return startsAtOnce;
    }

    TemporaryFolder folder;
    SnapParameterFactory snaps;
    hrbControllableHandle::FloatParamDefHandle masterBpm { "masterBpm" }, outputBpm { "outputBpm" };
    std::unique_ptr<VendrilSampleManager> manager;

    std::vector<VendrilLoop*> loops;
    std::vector<Trigger> triggers;
    std::vector<Registration> registrations;
    std::vector<Resync> resyncs;
    bool startsAtOnce = true;
};
} // namespace vendril::test
