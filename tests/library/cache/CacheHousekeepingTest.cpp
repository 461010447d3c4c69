/*
 * Checks which cache files are deleted, and which must stay. The removal plan is tested by itself
 * with made-up sizes, times and free space. The folder tests put real files into the fixture's
 * cache folder and let a VendrilSampleManager clean up at its start, on new limits or on a change
 * of folder. Deletion happens on another thread, so these tests wait for the files that should go
 * and then look at those that should stay. A last test covers the conversion of gigabytes to
 * bytes.
 */
#include "library/cache/CacheRemovalPlan.h"
#include "library/cache/HousekeepingThread.h"
#include "library/cache/RenderCacheFile.h"
#include "library/cache/TemporaryCacheFile.h"
#include "tests/library/support/SamplePoolSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vendril::test;

constexpr juce::uint64 gib = 1ULL << 30;

struct PlanCase
{
    const char* name;
    std::vector<juce::uint64> sizes; // file i is called "i"
    std::vector<juce::int64> times;
    // The total size may reach maxBytes, and the free bytes plus the removed sizes must reach
    // minFreeBytes.
    juce::uint64 maxBytes, freeBytes, minFreeBytes;
    std::vector<int> removed; // in removal order
};

class RemovalPlan : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P (RemovalPlan, RemovesTheOldestFilesUntilBothLimitsHold)
{
    const auto& c = GetParam();
    std::vector<CacheFileInfo> files;
    // The file name is the index, which lets the removal order be read back from the plan. Nothing
    // is created at these paths.
    for (size_t i = 0; i < c.sizes.size(); ++i)
        files.push_back ({ juce::File ("/cache/" + juce::String ((int) i)), c.sizes[i], c.times[i] });

    std::vector<int> removed;
    for (const auto& file : planCacheRemovals (files, c.maxBytes, c.freeBytes, c.minFreeBytes))
        removed.push_back (file.file.getFileName().getIntValue());

    EXPECT_EQ (removed, c.removed);
}

// In FreeSpaceShortfall the 3 GiB are within the limit, but just 0.25 of 2 GiB are free: removing
// file 1 gives 1.25, file 2 then 2.25, and the plan stops. In EqualTimes two of four files go, as
// a total equal to the limit is allowed. In HugeSizes the sizes add up to just under 2^64, and
// adding a freed size to the free bytes would wrap.
INSTANTIATE_TEST_SUITE_P (
    Plans, RemovalPlan,
    ::testing::Values (
        // 5 GiB with a 4 GiB limit: the two oldest go (1.5 GiB), leaving 3.5 GiB.
        PlanCase { "OverTheLimit", { gib, gib / 2, gib, gib, gib + gib / 2 }, { 50, 10, 40, 20, 30 }, 4 * gib, 100 * gib, gib, { 1, 3 } },
        // Under the limit but short of free space: files go until the freed bytes close the gap.
        PlanCase { "FreeSpaceShortfall", { gib, gib, gib }, { 3, 1, 2 }, 4 * gib, gib / 4, 2 * gib, { 1, 2 } },
        // Nothing can free enough: every file goes, and the plan ends there.
        PlanCase { "EverythingGoes", { gib, gib }, { 1, 2 }, 4 * gib, 0, 10 * gib, { 0, 1 } },
        PlanCase { "EmptyFolder", {}, {}, 4 * gib, 0, gib, {} },
        PlanCase { "WithinBothLimits", { gib, gib }, { 1, 2 }, 4 * gib, 2 * gib, gib, {} },
        // Equal times keep the listed order.
        PlanCase { "EqualTimes", { gib, gib, gib, gib }, { 7, 7, 7, 7 }, 2 * gib, 100 * gib, gib, { 0, 1 } },
        // Sizes near the top of the range do not wrap.
        PlanCase { "HugeSizes", { ~0ULL / 2, ~0ULL / 2 }, { 2, 1 }, ~0ULL / 2, ~0ULL - 1, 0, { 1 } }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

class CacheFolderHousekeeping : public SamplePoolFixture
{
protected:
    // Creates the folder when needed, since a manager may have deleted it. The content is one
    // byte, which the tests with limits of a few bytes rely on.
    juce::File make (const juce::String& name)
    {
        cacheFolder().createDirectory();
        const auto file = cacheFolder().getChildFile (name);
        file.replaceWithText ("x");
        return file;
    }
};

TEST_F (CacheFolderHousekeeping, ObsoleteBareKeysAreDeletedAtStartAndNothingElse)
{
    const juce::String hex32 = "0123456789abcdef0123456789abcdef";
    // The obsolete form is 65 characters: 32 lower-case hex digits, a dash, 32 more and no
    // extension. The names below each miss it in one respect.
    const auto obsolete = make (hex32 + "-" + hex32);
    const auto shortName = make (hex32 + "-" + hex32.dropLastCharacters (1));
    const auto upperCase = make (hex32 + "-" + hex32.toUpperCase());
    // Also 65 characters long, but the dash comes after 31 digits instead of 32.
    const auto dashElsewhere = make (hex32.dropLastCharacters (1) + "-0" + hex32);
    const auto current = make (hex32 + "-" + hex32 + RenderCacheFile::extension);
    // The older writer's temporary files (JUCE's TemporaryFile beside "<key>.rawsample").
    const auto olderTemporary = make (hex32 + "-" + hex32 + "_temp1a2b3c4d" + RenderCacheFile::extension);
    // One digit more than the eight that an older temporary name carries, so it must not be
    // matched.
    const auto nineDigits = make (hex32 + "-" + hex32 + "_temp1a2b3c4d5" + RenderCacheFile::extension);
    // Ends like an older temporary file but has no key in front, so it is kept.
    const auto usersTemporary = make ("notes_temp12" + juce::String (RenderCacheFile::extension));

    {
        VendrilSampleManager manager (nullptr, makeSettings());
        EXPECT_TRUE (waitFor ([&] { return ! obsolete.exists() && ! olderTemporary.exists(); }));
    }

    EXPECT_FALSE (obsolete.exists());
    EXPECT_FALSE (olderTemporary.exists());
    EXPECT_TRUE (nineDigits.exists());
    EXPECT_TRUE (usersTemporary.exists());
    EXPECT_TRUE (shortName.exists()) << "64 characters";
    EXPECT_TRUE (upperCase.exists());
    EXPECT_TRUE (dashElsewhere.exists());
    EXPECT_TRUE (current.exists());
}

/** The temporary file that a process killed in the middle of a cache write leaves behind. */
juce::File leftoverOfAKilledWriter (const juce::File& target)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const TemporaryCacheFile temporary (target);
        const char bytes[] = "half a cache file";
        const bool written = temporary.isValid() && ::write (open (temporary.getFile().getFullPathName().toRawUTF8(), O_WRONLY), bytes, sizeof bytes) > 0;
        // SIGKILL cannot be caught and runs no destructors, so the temporary file stays behind as
        // after a real crash. If the write failed, the child leaves through _exit, without running
        // the test program's exit handlers, and the parent sees no signal.
        if (written)
            raise (SIGKILL);
        _exit (1);
    }

    int status = 0;
    // Waiting comes first: once the child is gone, so are the locks it held, and the file counts
    // as abandoned.
    EXPECT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "the writer was killed mid-write";
    const auto left = target.getParentDirectory().findChildFiles (juce::File::findFiles, false, target.getFileName() + ".*");
    EXPECT_EQ (left.size(), 1);
    // An empty File makes the caller's check of the name fail instead of reading past an empty
    // list.
    return left.isEmpty() ? juce::File() : left[0];
}

TEST_F (CacheFolderHousekeeping, TemporaryFilesOfInterruptedWritesGoAtTheNextStartAndWritesInProgressStay)
{
    cacheFolder().createDirectory();
    const auto killed = leftoverOfAKilledWriter (cacheFolder().getChildFile (renderedKey (1) + RenderCacheFile::extension));
    ASSERT_TRUE (TemporaryCacheFile::isTemporaryName (killed.getFileName())) << killed.getFileName();
    // Held by this process until the end of the test, so the clean-up meets it as a write still
    // going on.
    const auto inProgress = std::make_unique<TemporaryCacheFile> (cacheFolder().getChildFile (renderedKey (2) + RenderCacheFile::extension));
    ASSERT_TRUE (inProgress->isValid());

    const auto stem = renderedKey (3) + RenderCacheFile::extension;
    // Near misses of a temporary name: no key, upper-case digits, four digits instead of sixteen,
    // and a key without the cache file's extension.
    const auto notOurs = { make ("notes.rawpart"), make (stem + ".0123456789ABCDEF.rawpart"), make (stem + ".0123.rawpart"),
                           make (renderedKey (3) + ".0123456789abcdef.rawpart") };
    // A FIFO under a temporary file's name is neither waited for nor deleted.
    const auto fifo = cacheFolder().getChildFile (stem + ".0123456789abcdef.rawpart");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    {
        VendrilSampleManager manager (nullptr, makeSettings());
        EXPECT_TRUE (waitFor ([&] { return ! killed.exists(); }));
    }

    EXPECT_TRUE (inProgress->getFile().existsAsFile()) << "a write in progress (locked) stays";
    for (const auto& file : notOurs)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
    EXPECT_TRUE (fifo.exists());
}

TEST_F (CacheFolderHousekeeping, ANewLimitQueuesRemovalsOldestFirstAndThePreparationThreadRunsThem)
{
    VendrilSampleManager manager (nullptr, makeSettings());

    std::vector<juce::File> files;
    for (int i = 0; i < 4; ++i)
    {
        files.push_back (make (renderedKey (i) + RenderCacheFile::extension));
        // File 0 is the newest and file 3 the oldest, so removal has to run 3, 2, 1, against the
        // order of creation.
        files.back().setLastModificationTime (juce::Time (2020, 0, 1, 12, 0) + juce::RelativeTime::seconds (10 - i));
    }
    const auto other = make ("notes.txt");

    // Four files of one byte over a limit of two bytes: the two oldest go, within about a second.
    manager.setCacheLimits (2, 0);
    EXPECT_TRUE (waitFor ([&] { return ! files[3].exists() && ! files[2].exists(); }));
    // A removal that should not happen cannot be waited for; the pause gives one file too many the
    // time to disappear.
    juce::Thread::sleep (100);
    EXPECT_TRUE (files[0].exists());
    EXPECT_TRUE (files[1].exists());
    EXPECT_TRUE (other.exists());

    // Short of free space: the next oldest goes too.
    freeBytes = 0;
    // The two files left fit the limit of two bytes, so only the missing free byte calls for a
    // removal, and file 1 alone makes up for it.
    manager.setCacheLimits (2, 1);
    EXPECT_TRUE (waitFor ([&] { return ! files[1].exists(); }));
    juce::Thread::sleep (100);
    EXPECT_TRUE (files[0].exists());
}

TEST_F (CacheFolderHousekeeping, ChangingTheFolderDropsTheOldCacheAndKeepsOtherFiles)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    const auto cached = make (renderedKey (1) + RenderCacheFile::extension);
    // The extension is matched without regard to letter case, so this file has to go too.
    const auto upper = make (renderedKey (2) + ".RAWSAMPLE");

    const auto second = folder.getChildFile ("second");
    manager.setCacheFolder (second);
    EXPECT_EQ (manager.getCacheFolder(), second);
    // The folder can go only once it is empty, so waiting for that covers both files in it.
    EXPECT_TRUE (waitFor ([&] { return ! cacheFolder().exists(); })) << "the emptied folder goes";
    EXPECT_FALSE (cached.exists());
    EXPECT_FALSE (upper.exists());

    // A folder with something else in it stays, with that file.
    second.createDirectory();
    const auto kept = second.getChildFile ("readme.txt");
    kept.replaceWithText ("x");
    const auto secondCached = second.getChildFile (renderedKey (3) + RenderCacheFile::extension);
    secondCached.replaceWithText ("x");
    // Has the form of a temporary name, but no writer holds it, so it counts as left over.
    const auto leftover = second.getChildFile (renderedKey (5) + RenderCacheFile::extension + ".0123456789abcdef" + TemporaryCacheFile::extension);
    leftover.replaceWithText ("x");
    manager.setCacheFolder (cacheFolder());
    EXPECT_TRUE (waitFor ([&] { return ! secondCached.exists() && ! leftover.exists(); }))
        << "an interrupted write's temporary file goes too";
    EXPECT_TRUE (kept.exists());

    // Letter case counts: "Cache" is another folder than "cache".
    const auto differentCase = folder.getChildFile ("Cache");
    make (renderedKey (4) + RenderCacheFile::extension);
    manager.setCacheFolder (differentCase);
    // Compares the path strings, because File's own comparison ignores case on some platforms.
    EXPECT_EQ (manager.getCacheFolder().getFullPathName(), differentCase.getFullPathName());
}
} // namespace

namespace
{
TEST (RenderCacheSettings, GigabytesAreTwoToTheThirtyBytesTruncated)
{
    EXPECT_EQ (gigabytesToBytes (4.0), 4294967296ULL);
    EXPECT_EQ (gigabytesToBytes (0.5), 536870912ULL);
    // This is 2^30 + 1.5 bytes, cut to 2^30 + 1. Negative input must give 0, as converting a
    // negative double of that size to an unsigned integer is undefined.
    EXPECT_EQ (gigabytesToBytes (1.0 + 1.5 / 1073741824.0), 1073741825ULL);
    EXPECT_EQ (gigabytesToBytes (-1.0), 0ULL);
}
} // namespace
