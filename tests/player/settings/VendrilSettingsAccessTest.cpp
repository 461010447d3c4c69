#include "player/processor/VendrilPluginProcessor.h"
#include "tests/player/settings/support/SettingsFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;

class SettingsAccess : public vendril::test::SettingsFixture
{
};

// A logger that asks for the settings whenever something is logged: the settings log while they
// are being built when their file cannot be read, so it asks from inside the constructor.
class SettingsAskingLogger : public juce::Logger
{
public:
    SettingsAskingLogger() { juce::Logger::setCurrentLogger (this); }
    ~SettingsAskingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String&) override { answers.push_back (VendrilSettings::getInstance()); }

    std::vector<VendrilSettings::Ptr> answers;
};

TEST_F (SettingsAccess, ACallFromInsideTheConstructorGetsNull)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("not a settings file"));
    SettingsAskingLogger logger;

    const auto settings = VendrilSettings::getInstance();

    ASSERT_NE (settings, nullptr);
    ASSERT_EQ (logger.answers.size(), 1u);
    EXPECT_EQ (logger.answers[0], nullptr);

    logger.logMessage ("once it is built");
    EXPECT_EQ (logger.answers.back(), settings);
}

TEST_F (SettingsAccess, EightThreadsCallingAtOnceShareOneNewObject)
{
    constexpr int numThreads = 8;
    std::atomic<int> waiting { 0 };
    std::atomic<bool> go { false };
    std::vector<VendrilSettings::Ptr> answers (numThreads);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i] {
            ++waiting;
            while (! go)
                std::this_thread::yield();
            answers[static_cast<size_t> (i)] = VendrilSettings::getInstance();
        });

    while (waiting < numThreads)
        std::this_thread::yield();
    go = true;

    for (auto& thread : threads)
        thread.join();

    // Every answer is still held, so a second object built on the way would still be alive at
    // another address.
    ASSERT_NE (answers[0], nullptr);
    for (const auto& answer : answers)
        EXPECT_EQ (answer, answers[0]);
}

TEST_F (SettingsAccess, AfterTheLastReferenceTheNextCallBuildsAnObjectThatReadsTheFileAgain)
{
    {
        const auto settings = VendrilSettings::getInstance();
        ASSERT_EQ (settings->getTooltipDelayMsParameter()->getValue()->setFromInt (250), 0);
        const auto again = VendrilSettings::getInstance();
        EXPECT_EQ (again, settings);
        EXPECT_FALSE (settingsFile().exists());
    }

    EXPECT_EQ (stored()["tooltipDelayMs"], "250ms") << "the last reference destroys the object, which saves";

    writeProperties (settingsFile(), { { "tooltipDelayMs", "2.5s" } });
    const auto fresh = VendrilSettings::getInstance();
    EXPECT_EQ (fresh->getTooltipDelayMsParameter()->getValue()->getAsInt(), 2500);
}

TEST_F (SettingsAccess, TheLastReferenceDroppedOnAnotherThreadIsDestroyedOnTheMessageThread)
{
    auto settings = VendrilSettings::getInstance();
    ASSERT_EQ (settings->getTooltipDelayMsParameter()->getValue()->setFromInt (250), 0);

    std::thread dropper ([held = std::move (settings)]() mutable { held.reset(); });
    dropper.join();
    EXPECT_FALSE (settingsFile().exists()) << "destroyed, and saved, on the dropping thread";

    // Well before the delayed save of a living object would come.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stored()["tooltipDelayMs"] == "250ms"; }, 1500));
}

TEST_F (SettingsAccess, ProcessorsHoldOneObjectWhileAnyLives)
{
    auto first = std::make_unique<VendrilPluginProcessor>();
    auto second = std::make_unique<VendrilPluginProcessor>();

    ASSERT_EQ (VendrilSettings::getInstance()->getTooltipDelayMsParameter()->getValue()->setFromInt (250), 0);
    first.reset();
    EXPECT_FALSE (settingsFile().exists()) << "destroyed, and saved, while a processor still lives";
    EXPECT_EQ (VendrilSettings::getInstance()->getTooltipDelayMsParameter()->getValue()->getAsInt(), 250);

    second.reset();
    EXPECT_EQ (stored()["tooltipDelayMs"], "250ms") << "the last processor's going destroys the object, which saves";
}

// Meant for the ThreadSanitizer build as much as for the others: references are taken and
// dropped on worker threads while the message thread drops the last holder and a new object is
// built, by whichever thread asks first.
TEST_F (SettingsAccess, ReferencesComeAndGoOnManyThreadsWhileTheHolderIsReplaced)
{
    constexpr int numWorkers = 4;
    constexpr int rounds = 40;

    auto holder = VendrilSettings::getInstance();
    ASSERT_EQ (holder->getTooltipDelayMsParameter()->getValue()->setFromInt (250), 0);
    holder->setSampleFolder (documents()); // saves the delay too, for every later object to read

    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 }, nulls { 0 }, wrongValues { 0 };
    std::vector<std::thread> workers;

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([&] {
            while (! stop)
            {
                const auto settings = VendrilSettings::getInstance();
                ++calls;

                if (settings == nullptr)
                    ++nulls;
                else if (settings->getTooltipDelayMsParameter()->getValue()->getAsInt() != 250 || settings->isMasterRealtimeStretchingEnabled())
                    ++wrongValues;
            }
        });

    for (int round = 0; round < rounds; ++round)
    {
        holder.reset();
        pumpPendingMessages (2);
        holder = VendrilSettings::getInstance();
        ASSERT_NE (holder, nullptr);
        EXPECT_EQ (holder->getTooltipDelayMsParameter()->getValue()->getAsInt(), 250);
    }

    stop = true;
    for (auto& worker : workers)
        worker.join();

    holder.reset();
    pumpPendingMessages (50);

    EXPECT_GT (calls.load(), 0);
    EXPECT_EQ (nulls.load(), 0);
    EXPECT_EQ (wrongValues.load(), 0);
}
} // namespace
