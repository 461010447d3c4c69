/*
 * Checks how slice lists pass from a publisher to a reader by counting deletions. An observer,
 * installed for the life of the fixture, raises a counter when a list dies. The single test walks
 * publish, acquire and release in a fixed order, so each expected count builds on the one before.
 */
#include "player/sequencing/SliceList.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"

#include <gtest/gtest.h>

namespace
{
std::atomic<int> deleted { 0 };

void countDeletion()
{
    ++deleted;
}

class PublishedLists : public ::testing::Test
{
protected:
    PublishedLists()
    {
        deleted = 0;
        SliceList::setDeletionObserver (countDeletion);
    }

    ~PublishedLists() override { SliceList::setDeletionObserver (nullptr); }

    static SliceListPtr make (double value) { return new SliceList ({ value, value }, { 0.0, 0.5, 1.0 }); }
};

TEST_F (PublishedLists, TheReaderAdoptsTheNewestListAndHandsTheReplacedOneToTheReleaseQueue)
{
    juce::ReferenceCountedObjectPtr<PublishedSliceList> slot { new PublishedSliceList() };
    EXPECT_EQ (slot->acquire(), nullptr);

    EXPECT_TRUE (slot->publish (make (1.0)));
    EXPECT_FALSE (slot->publish (make (1.0))) << "equal to the one published last";
    EXPECT_EQ (deleted.load(), 1) << "the refused copy";
    const auto* first = slot->acquire();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getValue (0), 1.0);

    // The list of 2.0 is never acquired, so publishing 3.0 deletes it at once and the count goes
    // from 1 to 2, while the adopted 1.0 lives on.
    slot->publish (make (2.0));
    slot->publish (make (3.0));
    EXPECT_EQ (deleted.load(), 2) << "a list replaced before it was adopted goes with the publisher";
    EXPECT_EQ (slot->getLatest()->getValue (0), 3.0);

    const int queuedBefore = hrbControllableLib::DeferredReleaseQueue::getInstance().getNumPending();
    EXPECT_EQ (slot->acquire()->getValue (0), 3.0);
    EXPECT_EQ (deleted.load(), 2) << "the reader deletes nothing";
    EXPECT_EQ (hrbControllableLib::DeferredReleaseQueue::getInstance().getNumPending(), queuedBefore + 1);
    // This frees the list of 1.0, so "first" must not be read from here on.
    hrbControllableLib::DeferredReleaseQueue::getInstance().releasePending();
    EXPECT_EQ (deleted.load(), 3);

    slot = nullptr;
    EXPECT_EQ (deleted.load(), 4);
}
} // namespace
