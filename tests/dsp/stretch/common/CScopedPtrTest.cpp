/*
 * Follows a count of live objects to see when CScopedPtr deletes: on a reset to null, on a reset
 * to another object and at the end of its scope, but not on a reset to the object it already
 * holds.
 */
#include "dsp/stretch/common/CScopedPtr.h"

#include <gtest/gtest.h>

namespace
{
// Counts live instances so that a test sees exactly when the pointer deletes.
struct Tracked
{
    explicit Tracked (int& liveCount) : live (liveCount) { ++live; }
    ~Tracked() { --live; }
    int& live;
};

TEST (ScopedPtr, ResetToTheOwnedObjectKeepsItAndToNullDeletesIt)
{
    int live = 0;
    auto* object = new Tracked (live);
    CScopedPtr<Tracked> pointer (object);
    pointer.reset (object);
    EXPECT_EQ (live, 1);
    EXPECT_EQ (pointer.get(), object);

    pointer.reset (nullptr);
    EXPECT_EQ (live, 0);
    EXPECT_FALSE (pointer);
}

TEST (ScopedPtr, ResetToAnotherObjectDeletesThePreviousOneAndDestructionTheLast)
{
    int live = 0;
    {
        CScopedPtr<Tracked> pointer;
        CScopedPtrIf<Tracked>& asInterface = pointer;
        asInterface.reset (new Tracked (live));
        // The argument is built before reset runs, so live reaches 2 and must fall back to 1.
        asInterface.reset (new Tracked (live));
        EXPECT_EQ (live, 1);
    }
    EXPECT_EQ (live, 0);
}
} // namespace
