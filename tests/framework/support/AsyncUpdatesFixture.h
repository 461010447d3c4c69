#pragma once

#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vendril::test
{
/** Runs the work on a thread that is not the message thread and waits for it. */
inline void runOnWorker (const std::function<void()>& work)
{
    std::thread worker (work);
    worker.join();
}

/** Runs the asynchronous-update timers for the length of a test, as a plug-in instance does, and
    leaves every change queue empty afterwards. */
class AsyncUpdatesFixture : public ::testing::Test
{
protected:
    void SetUp() override { hrbControllableLib::startAllAsyncUpdates(); }

    void TearDown() override
    {
        hrbControllableLib::stopAllAsyncUpdates();

        for (auto* type : hrbControllableLib::ParameterTypes::all())
            type->clearQueue();
    }
};
} // namespace vendril::test
