/*
 * Runs LibraryFilterOptions through a table of filter changes and checks, for each, which names
 * stay active and how many change messages a listener gets. A case keeps a fixed order: prepare
 * the options, deliver what that left pending, add the listener, act, deliver again, compare. Two
 * further tests pin the parameter list with its choices and read the active names while another
 * thread sets filters.
 */
#include "library/filters/LibraryFilterOptions.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
class MessageCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct OptionsCase
{
    const char* description;
    // `before` brings the options to a starting state while no listener is attached, so its
    // changes are not part of expectedMessages; `act` is the change under test.
    std::function<void (LibraryFilterOptions&)> before, act;
    juce::StringArray expectedNames;
    // Counted after pumping, so several changes in one act can come to a single message: Favorites
    // on and off again expects 1, not 2.
    int expectedMessages;
    std::function<void (LibraryFilterOptions&)> check;
};

juce::String valueOf (LibraryFilterOptions& options, const char* name)
{
    return options.getParameter (name)->getValue()->getAsString();
}

// Asynchronous change messages reach a listener only while the message queue is pumped, so a count
// read without this may be too low.
void settle()
{
    vendril::test::pumpPendingMessages (100);
}

const OptionsCase optionsCases[] = {
    { "a choice switches on with its value, -1 switches off",
      [] (auto&) {},
      [] (auto& o) {
          // Choices count from 0, so 2 picks the third of the five; switching the filter off below
          // leaves that value in place.
          o.setFilter ("Favorites", 2);
          EXPECT_EQ (valueOf (o, "Favorites"), "3 stars");
          EXPECT_TRUE (o.isFilterActive ("Favorites"));
          o.setFilter ("Favorites", -1);
      },
      {},
      1,
      [] (auto& o) { EXPECT_EQ (valueOf (o, "Favorites"), "3 stars"); } },
    { "a filter chosen again keeps its position and takes the new value",
      [] (auto& o) {
          o.setFilter ("Sample Type", 0);
          o.setFilter ("BPM", 0);
      },
      [] (auto& o) { o.setFilter ("Sample Type", 1); },
      { "Sample Type", "BPM" },
      1,
      [] (auto& o) { EXPECT_EQ (valueOf (o, "Sample Type"), "Loops"); } },
    { "a filter without choices toggles", [] (auto& o) { o.setFilter ("Key", 0); }, [] (auto& o) {
          o.setFilter ("BPM", 0);
          EXPECT_EQ (o.getActiveFilterNames(), juce::StringArray ({ "Key", "BPM" }));
          o.setFilter ("BPM", 0); }, { "Key" }, 1, [] (auto&) {} },
    { "Show All clears the names and the search text, telling the listeners at once",
      [] (auto& o) {
          o.setFilter ("Tags", 0);
          o.setFilter ("Folder Type", 1);
          o.getParameter ("Search")->getValue()->setFromString ("drum");
      },
      [] (auto& o) { o.setFilter ("Show All", 0); },
      {},
      1,
      [] (auto& o) { EXPECT_EQ (valueOf (o, "Search"), ""); } },
    { "a search of blanks does not switch Search on", [] (auto&) {}, [] (auto& o) { o.getParameter ("Search")->getValue()->setFromString ("   "); }, {}, 1, [] (auto&) {} },
    { "a search text switches Search on, emptying it switches it off",
      [] (auto& o) { o.getParameter ("Search")->getValue()->setFromString (" kick "); },
      [] (auto& o) {
          EXPECT_EQ (o.getActiveFilterNames(), juce::StringArray ("Search"));
          o.getParameter ("Search")->getValue()->setFromString ("");
      },
      {},
      1,
      [] (auto&) {} },
    { "-1 and -2 on an inactive filter send nothing", [] (auto&) {}, [] (auto& o) {
          o.setFilter ("Favorites", -1);
          o.setFilter ("Sample Type", -2); }, {}, 0, [] (auto&) {} },
    { "an unknown name or choice changes nothing", [] (auto&) {}, [] (auto& o) {
          o.setFilter ("Colour", 0);
          // Favorites has the choices 0 to 4, so 5 is just past the last one.
          o.setFilter ("Favorites", 5); }, {}, 0, [] (auto&) {} },
};

class FilterOptions : public ::testing::TestWithParam<OptionsCase>
{
};

TEST_P (FilterOptions, ChangesTheActiveNamesAndTellsTheListeners)
{
    const auto& c = GetParam();
    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    MessageCounter counter;

    c.before (*options);
    // What `before` left pending must be delivered before the listener is added, or it would be
    // counted as the work of `act`.
    settle();
    options->addChangeListener (&counter);

    c.act (*options);
    // Taken before pumping, this sees only messages sent within the call itself. Show All must
    // have 1 here and still 1 afterwards, so no second message may follow.
    const auto beforePumping = counter.count;
    settle();

    EXPECT_EQ (options->getActiveFilterNames(), c.expectedNames) << c.description;
    EXPECT_EQ (counter.count, c.expectedMessages) << c.description;
    if (juce::String (c.description).startsWith ("Show All"))
    {
        EXPECT_EQ (beforePumping, 1) << "the message is synchronous";
    }

    c.check (*options);
    // The counter is declared after the options and so destroyed before them; it has to leave the
    // listener list first.
    options->removeChangeListener (&counter);
}

INSTANTIATE_TEST_SUITE_P (Cases, FilterOptions, ::testing::ValuesIn (optionsCases));

TEST (FilterOptionsParameters, ElevenTextParametersInOrderWithTheirChoices)
{
    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    // The choices go into one list in parameter order, so the expected list falls into two folder
    // types, five star values and three sample types.
    juce::StringArray names, choices;
    for (auto* parameter : options->getParameters())
    {
        names.add (parameter->getName());
        for (int i = 0; i < parameter->getChoices()->size(); ++i)
            choices.add (parameter->getChoices()->get (i)->getAsString());
    }

    EXPECT_EQ (names, juce::StringArray ({ "Show All", "Instrument", "Key", "BPM", "Genre", "Soundbank", "Folder Type",
                                           "Favorites", "Tags", "Sample Type", "Search" }));
    EXPECT_EQ (choices, juce::StringArray ({ "Constr.Kits", "Prod.Packs", "1 star", "2 stars", "3 stars", "4 stars",
                                             "5 stars", "Mixes", "Loops", "Single" }));
}

TEST (FilterOptionsThreads, SetFilterOnAWorkerWhileTheMessageThreadReadsTheNames)
{
    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    std::atomic<bool> reading { false }, done { false };

    // The worker starts writing once the reader is reading, so that the two overlap however the
    // threads are scheduled; the names read must always be whole names of the filters set.
    std::thread worker ([&] {
        while (! reading)
            std::this_thread::yield();
        // Name and value repeat every six steps, so each filter gets both 1 and -1: BPM at i = 0
        // and 3, Key at 4 and 1, Favorites at 2 and 5.
        for (int i = 0; i < 2000; ++i)
            options->setFilter (i % 3 == 0 ? "BPM" : (i % 3 == 1 ? "Key" : "Favorites"), i % 2 == 0 ? 1 : -1);
        done = true;
    });

    do
    {
        const auto names = options->getActiveFilterNames();
        for (const auto& name : names)
            EXPECT_TRUE (name == "BPM" || name == "Key" || name == "Favorites") << name;
        reading = true;
    } while (! done);

    // The worker uses the options by reference, so it has to end before they go out of scope; once
    // joined, it adds no further messages while the queue is pumped.
    worker.join();
    settle();
}
} // namespace
