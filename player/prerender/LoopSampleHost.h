#pragma once

#include "framework/api/Parameter.h"

class SnapParameterFactory;
class VendrilSampleManager;

/** What a loop's sample source, its replace-sample event and its pre-render chain use of the loop.
    The loop implements it; tests give a fixture built from the real timeline and events.

    The loop's parameters are found by their full names (loopParameterNames); a name the loop does
    not have yields null. Look-ups walk the loop's parameter list: any thread but the rendering
    thread. getNextSnapTime is lock-free and allocation-free and may be called on any thread. */
class LoopSampleHost
{
public:
    virtual ~LoopSampleHost() = default;

    /** The first entry h of "loopSnapTimes", in list order, with h > now + one output sample's
        time when strictlyAfter is true, or h ≥ now when it is false, where now is the loop
        timeline's current time. */
    virtual double getNextSnapTime (bool strictlyAfter) = 0;

    /** The parameter of this full name in the loop's parameter list, or null. */
    virtual hrbControllableAPI::Parameter* findLoopParameter (const juce::String& name) = 0;
};

/** Names of the loop's parameters that the sample source, its events and the pre-render chain use. */
namespace loopParameterNames
{
constexpr const char* playing = "playing";
constexpr const char* trigger = "trigger";
constexpr const char* loopingEnabled = "loopingEnabled";
constexpr const char* beginLoopFraction = "beginLoopFraction";
constexpr const char* endLoopFraction = "endLoopFraction";
constexpr const char* loopSnapTimes = "loopSnapTimes";
constexpr const char* resamplingMode = "resamplingMode";
} // namespace loopParameterNames

/** What the engine gives a loop's sample source and pre-render chain: the sample manager that
    prepares its samples, the snap factory of the pre-render chain's slice sequencers, and the
    master chain's "masterBpm" (the tempo loops are rendered at) and "outputBpm" (the host's
    tempo). All outlive the loop. */
struct LoopSampleServices
{
    VendrilSampleManager& sampleManager;
    SnapParameterFactory& snapFactory;
    hrbControllableAPI::Parameter& masterBpm;
    hrbControllableAPI::Parameter& outputBpm;
};
