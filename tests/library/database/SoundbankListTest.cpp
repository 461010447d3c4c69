#include "library/database/SoundbankList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Long enough that a look-up spends nearly all its time walking the list, so that a list swapped
// in meanwhile frees the one being walked unless the look-up holds on to it. A walk over a freed
// list reads soundbanks that are gone too: it misses the title or crashes often enough that the
// swaps below catch it without a sanitizer, and a sanitizer reports it at the first swap.
constexpr int banksPerList = 100;
constexpr int swaps = 2000;

/** A fresh list of soundbank objects titled "Bank 0" upwards; ids are unique across generations. */
SoundbankList::Banks makeBanks (int generation)
{
    SoundbankList::Banks banks;
    for (int i = 0; i < banksPerList; ++i)
        banks.push_back (new VendrilSoundbank (SQLiteDatabase ("unused.db"), (juce::int64) generation * banksPerList + i + 1,
                                               {}, {}, "Bank " + juce::String (i), {}, false));
    return banks;
}

TEST (SoundbankList, LookUpsOnAnotherThreadKeepTheirListWhileNewOnesAreSwappedIn)
{
    SoundbankList list;
    list.set (makeBanks (0));
    const auto lastTitle = "Bank " + juce::String (banksPerList - 1);

    std::atomic<bool> stop { false };
    std::atomic<int> lookUps { 0 };
    std::thread reader ([&] {
        while (! stop)
        {
            const auto byTitle = list.findByTitle (lastTitle);
            ASSERT_NE (byTitle, nullptr);
            EXPECT_EQ (byTitle->getTitle(), lastTitle);

            // The id of the generation the title was found in; a newer list no longer holds it.
            const auto byId = list.findById (byTitle->getId());
            EXPECT_TRUE (byId == nullptr || byId == byTitle);
            ++lookUps;
        }
    });

    for (int generation = 1; generation <= swaps || lookUps.load() == 0; ++generation)
        list.set (makeBanks (generation));

    stop = true;
    reader.join();
    EXPECT_GT (lookUps.load(), 0);
}
} // namespace
