/*
 * Checks a handle bound to the value of an int parameter: it reads the int, writes through to the
 * parameter and holds a reference to it until it is released or bound elsewhere. Each test creates
 * its own parameters and binds by passing the parameter's value object.
 */
#include "framework/handle/IntShortcutHandle.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/RecordingListener.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableHandle::bindIntShortcutHandle;
using hrbControllableHandle::IntShortcutHandle;
using hrbControllableLib::ParameterTypes;

TEST (IntShortcutHandles, ReadTheBoundIntAndEveryLaterWrite)
{
    ParameterDefPtr slices = ParameterTypes::intType().createParameter ("slices");
    slices->getValue()->setFromInt (8);
    IntShortcutHandle handle;
    bindIntShortcutHandle (handle, *slices->getValue());

    EXPECT_EQ (handle.get(), 8);
    EXPECT_EQ (handle.getParameter(), slices.get());

    slices->getValue()->setFromInt (16);
    // The new value is read after refresh(); the test does not say what get() returns before it.
    handle.refresh();
    EXPECT_EQ (handle.get(), 16);
}

TEST (IntShortcutHandles, WriteThroughToTheParameterAndNotifyOnlyChanges)
{
    ParameterDefPtr slices = ParameterTypes::intType().createParameter ("slices");
    vendril::test::RecordingListener listener;
    slices->addListener (&listener, true);
    IntShortcutHandle handle;
    bindIntShortcutHandle (handle, *slices->getValue());

    // The first call changes the value and notifies; the second writes the same 3 and must not, so
    // the listener counts 1.
    handle.set (3);
    handle.set (3);

    EXPECT_EQ (slices->getValue()->getAsInt(), 3);
    EXPECT_EQ (listener.count(), 1);
    // The listener is a local destroyed before the parameter, so it is removed first, with the
    // flag it was added with.
    slices->removeListener (&listener, true);
}

TEST (IntShortcutHandles, HoldTheParameterUntilReleasedOrRebound)
{
    ParameterDefPtr first = ParameterTypes::intType().createParameter ("first");
    ParameterDefPtr second = ParameterTypes::intType().createParameter ("second");
    second->getValue()->setFromInt (5);
    // Counts are compared with this baseline, so the test does not fix how many references a
    // binding takes.
    const int unbound = first->getReferenceCount();
    IntShortcutHandle handle;

    bindIntShortcutHandle (handle, *first->getValue());
    EXPECT_GT (first->getReferenceCount(), unbound);

    bindIntShortcutHandle (handle, *second->getValue());
    EXPECT_EQ (first->getReferenceCount(), unbound);
    EXPECT_EQ (handle.get(), 5);

    const int boundSecond = second->getReferenceCount();
    handle.release();
    EXPECT_LT (second->getReferenceCount(), boundSecond);
    EXPECT_EQ (handle.getParameter(), nullptr);
    EXPECT_EQ (handle.get(), 0);
}
} // namespace
