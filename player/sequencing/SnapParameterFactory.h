#pragma once

#include "framework/api/Parameter.h"
#include "player/sequencing/SnapGrid.h"

#include <unordered_map>

/** Makes the pairs of a snap-mode parameter (an int: n snap points per bar or per loop) and its
    snap-times parameter (a double list), and keeps each times list at the grid 0, 1/n, …, 1 of
    its mode. Pairs are made on the message thread while their owners are built; a mode change
    rewrites the times on the thread that makes it, and the times' listeners hear of it once.
    Each pair's SnapGrid is published after its list, for readers on other threads. */
class SnapParameterFactory : public hrbControllableAPI::ParameterChangeListener
{
public:
    struct SnapPair
    {
        hrbControllableAPI::ParameterDefPtr times;
        hrbControllableAPI::ParameterDefPtr mode;
        SnapGrid::Ptr grid;
    };

    /** The only mode name whose choices end with the off value. */
    static constexpr const char* loopSnapModeName = "loopSnapMode";

    SnapParameterFactory() = default;
    ~SnapParameterFactory() override;

    /** A new pair; the mode starts (value and default) at 16, so the times start at 0, 1/16, …, 1.
        The caller adds both to its own controllable. Message thread. */
    SnapPair createSnapPair (const juce::String& timesName, const juce::String& modeName);

    /** Rewrites the times of the pair whose mode changed. A mode below 1 or outside the range of
        the mode's choices (written past the converter, or restored from a foreign state) leaves
        the times as they are, so a list never has more entries than the largest choice and one. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    juce::ReferenceCountedArray<hrbControllableAPI::ParameterDef> timesParameters;
    juce::ReferenceCountedArray<hrbControllableAPI::ParameterDef> modeParameters;
    juce::ReferenceCountedArray<SnapGrid> grids;

    /** The pair of each mode parameter: a loop's many pairs are looked up at every mode change. */
    std::unordered_map<const hrbControllableAPI::Parameter*, int> pairOfMode;

    JUCE_DECLARE_NON_COPYABLE (SnapParameterFactory)
};
