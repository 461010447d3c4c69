#include "player/engine/IdleHeapRelease.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** The process's resident memory in MiB: the second field of /proc/self/statm, in pages. */
double residentMiB()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** Resident memory after the idle delay and a margin for the release itself. */
double residentAfterIdleDelay()
{
    std::this_thread::sleep_for (IdleHeapRelease::idleDelay + std::chrono::milliseconds (1500));
    return residentMiB();
}

// 32 MiB of small blocks, written to, then freed under one block still in use: the allocator keeps
// the freed range resident until the pages are returned. While a user lives they stay; once the
// last one is gone they go within the idle delay.
TEST (IdleHeapRelease, FreePagesGoBackOnlyWhenNoUserIsLeft)
{
    // A sanitizer's allocator holds freed blocks in a quarantine of its own and keeps their pages
    // whatever the C library is asked to return.
    if (vendril::test::sanitizedBuild)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed pages";

    constexpr size_t blockBytes = 1000, numBlocks = 32 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks (numBlocks);
    for (auto& block : blocks)
    {
        block.reset (new char[blockBytes]);
        std::memset (block.get(), 1, blockBytes);
    }
    const auto pin = std::make_unique<char[]> (blockBytes);
    pin[0] = 1;

    auto user = std::make_unique<IdleHeapRelease::User>();
    blocks.clear();
    const double freed = residentMiB();
    EXPECT_GT (residentAfterIdleDelay(), freed - 4.0);

    user = nullptr;
    EXPECT_LT (residentAfterIdleDelay(), freed - 24.0);
}
} // namespace
