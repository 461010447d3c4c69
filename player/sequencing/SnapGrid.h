#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The snap grid that a snap mode wrote into its times list, for the threads that must not read
    that list while another thread rebuilds it (the audio thread, and the preparation thread when
    it arms a sample replacement): the number n of divisions, whose times are j / n for
    j = 0 … n, computed as the list's entries are. One word, so a reader gets a whole grid: the
    old one or the new one.

    Threads: published by the snap factory on the thread that changes the mode; read on any
    thread, lock-free and allocation-free. Shared, counted, by the factory and the readers. */
class SnapGrid : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SnapGrid>;

    /** The divisions of the last grid written; 0 before the first. */
    int getDivisions() const noexcept { return divisions.load (std::memory_order_relaxed); }

    /** Time j of a grid of n divisions: bit for bit the list's entry j. */
    static double timeAt (int j, int n) noexcept { return static_cast<double> (j) / n; }

    // A lone word that publishes no other data: relaxed order is enough.
    void publish (int n) noexcept { divisions.store (n, std::memory_order_relaxed); }

private:
    std::atomic<int> divisions { 0 };
};
