#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The per-slice values of a slice sequencer (bools as 0 and 1) and its snap times, as the
    rendering thread reads them. Immutable once made; made and compared off the rendering thread. */
class SliceList : public juce::ReferenceCountedObject
{
public:
    SliceList (juce::Array<double> sliceValues, juce::Array<double> sliceSnapTimes);
    ~SliceList() override;

    int getNumValues() const noexcept { return values.size(); }
    int getNumSnapTimes() const noexcept { return snapTimes.size(); }
    double getValue (int index) const noexcept { return values.getUnchecked (index); }
    double getSnapTime (int index) const noexcept { return snapTimes.getUnchecked (index); }

    bool operator== (const SliceList& other) const noexcept { return values == other.values && snapTimes == other.snapTimes; }

    /** Test hook: called by every list's destructor, on the thread that deletes it. */
    using DeletionObserver = void (*)();
    static void setDeletionObserver (DeletionObserver observer) noexcept;

private:
    const juce::Array<double> values;
    const juce::Array<double> snapTimes;

    static std::atomic<DeletionObserver> deletionObserver;
};

using SliceListPtr = juce::ReferenceCountedObjectPtr<SliceList>;

/** Hands a sequencer's slice lists to the rendering thread without a lock. The publisher (under
    its sequencer's lock, never on the rendering thread) puts a new list into the pending slot; the
    rendering thread adopts it at its next read by exchange and gives the list it replaced to the
    deferred release queue, so lists are deleted on the message thread. A pending list replaced
    before it was adopted is released by the publisher. Shared, counted, by the sequencer and its
    events, so that an event that outlives its sequencer still reads valid lists. */
class PublishedSliceList : public juce::ReferenceCountedObject
{
public:
    PublishedSliceList();
    ~PublishedSliceList() override;

    /** Publishes the list unless it equals the one published last; true when published. The
        caller holds its sequencer's lock. Never on the rendering thread. */
    bool publish (const SliceListPtr& list);

    /** The list published last, or null; the caller holds its sequencer's lock. */
    SliceListPtr getLatest() const { return latest; }

    /** The rendering thread's list, after adopting a pending one; null before the first
        publication. One rendering thread at a time. Lock-free, never allocates, never deletes. */
    const SliceList* acquire() noexcept;

private:
    SliceListPtr latest;
    std::atomic<SliceList*> pending { nullptr };
    SliceList* adopted = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PublishedSliceList)
};

using PublishedSliceListPtr = juce::ReferenceCountedObjectPtr<PublishedSliceList>;
