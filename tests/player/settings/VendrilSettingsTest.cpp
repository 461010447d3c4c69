/*
 * Checks the settings as parameters: their defaults, how texts are converted and held within a
 * range, and how a change travels to disk. A change goes through a parameter's value, whose
 * setters answer 0 on success, then into the properties, and reaches the file by a delayed save,
 * for which waitUntilStored pumps messages. The decibel level and the multiple outputs are mere
 * views: setting one changes another parameter, and only that other one is stored.
 */
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/player/settings/support/SettingsFixture.h"

#include <map>
#include <thread>

namespace
{
using hrbControllableAPI::ParameterPtr;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;

class Settings : public vendril::test::SettingsFixture
{
};

//==============================================================================
TEST_F (Settings, FirstStartHasEveryDefaultAndWritesNoFile)
{
    const auto settings = VendrilSettings::getInstance();
    ASSERT_NE (settings, nullptr);

    EXPECT_TRUE (settings->getEnablePrelistenSyncOnStartupParameter()->getValue()->getAsBool());
    EXPECT_FALSE (settings->getEnableMasterRealtimeStretchingParameter()->getValue()->getAsBool());
    EXPECT_TRUE (settings->getEnableMultipleOutputsParameter()->getValue()->getAsBool());
    // The default is a float, 10^(-3/20) for the -3 dB below. Widening the same float constant
    // allows an exact comparison, which the double literal 0.70794576 would fail.
    EXPECT_EQ (settings->getPrelistenLevelParameter()->getValue()->getAsDouble(), static_cast<double> (0.70794576f));
    EXPECT_EQ (settings->getPrelistenLevelDbParameter()->getValue()->getAsString(), "-3.00 dB");
    EXPECT_EQ (settings->getPrelistenOutputBusParameter()->getValue()->getAsString(), "Output 1-2");
    EXPECT_EQ (settings->getRenderCacheDirectoryParameter()->getValue()->getAsString(),
               documents().getChildFile ("VendrilPlayer/RenderCache").getFullPathName());
    EXPECT_EQ (settings->getRenderCacheMaxSizeGbParameter()->getValue()->getAsString(), "4.0 GB");
    EXPECT_EQ (settings->getRenderCacheMinAvailableGbParameter()->getValue()->getAsString(), "1.0 GB");
    EXPECT_EQ (settings->getGuiWidthOnStartupParameter()->getValue()->getAsInt(), 525);
    EXPECT_EQ (settings->getTooltipDelayMsParameter()->getValue()->getAsString(), "1.0s");

    EXPECT_FALSE (settings->isMasterRealtimeStretchingEnabled());
    EXPECT_TRUE (settings->isPrelistenSyncOnStartupEnabled());

    EXPECT_EQ (settings->getPrelistenOutputBusParameter()->getChoices()->size(), 16);
    EXPECT_EQ (settings->getGuiWidthOnStartupParameter()->getChoices()->size(), 3);

    pumpPendingMessages (100);
    EXPECT_FALSE (settingsFile().exists()) << "nothing changed, nothing to write";
}

struct RangeCase
{
    const char* name;
    const char* text;
    const char* result;
};

class SettingsRanges : public vendril::test::SettingsFixture, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P (SettingsRanges, HoldTextsThatGoBeyondThem)
{
    const auto settings = VendrilSettings::getInstance();
    // A case naming a parameter without an entry here makes at() throw, so a new name in the table
    // needs a line in this map too.
    const std::map<juce::String, ParameterPtr> byName {
        { "prelistenLevelDb", settings->getPrelistenLevelDbParameter() },
        { "renderCacheMaxSizeGb", settings->getRenderCacheMaxSizeGbParameter() },
        { "renderCacheMinAvailableGb", settings->getRenderCacheMinAvailableGbParameter() },
        { "tooltipDelayMs", settings->getTooltipDelayMsParameter() },
    };
    auto& parameter = *byName.at (GetParam().name);

    // A value out of range is no error: the setter answers 0 and takes the nearest limit.
    ASSERT_EQ (parameter.getValue()->setFromString (GetParam().text), 0);
    EXPECT_EQ (parameter.getValue()->getAsString(), GetParam().result);
}

// A text may lack its unit, as -60 does, and is then held at -30 dB all the same. 1e12s is 1e15
// ms, far more than a 32-bit int holds, and ends at the upper limit, which is shown as words
// instead of a number.
INSTANTIATE_TEST_SUITE_P (Table, SettingsRanges,
                          ::testing::Values (RangeCase { "prelistenLevelDb", "+10 dB", "+3.00 dB" },
                                             RangeCase { "prelistenLevelDb", "-60", "-30.00 dB" },
                                             RangeCase { "renderCacheMaxSizeGb", "20 GB", "10.0 GB" },
                                             RangeCase { "renderCacheMaxSizeGb", "0,1 GB", "0.5 GB" },
                                             RangeCase { "renderCacheMinAvailableGb", "11", "10.0 GB" },
                                             RangeCase { "tooltipDelayMs", "10ms", "50ms" },
                                             RangeCase { "tooltipDelayMs", "1e12s", "(tooltips disabled)" }));

//==============================================================================
TEST_F (Settings, AChangeIsWrittenByTheDelayedSaveAndReadBackByTheNextObject)
{
    {
        // Held in an inner scope so that the last reference is gone before next is asked for;
        // otherwise getInstance would answer this same object and nothing would be read back.
        const auto settings = VendrilSettings::getInstance();
        ASSERT_EQ (settings->getRenderCacheMaxSizeGbParameter()->getValue()->setFromDouble (2.5), 0);
        EXPECT_FALSE (settingsFile().exists()) << "the save comes some time after the change";

        // Waits while the object lives, so the write is the delayed save's and not the one its
        // destruction makes.
        ASSERT_TRUE (waitUntilStored ("renderCacheMaxSizeGb", "2.5 GB")) << settingsFile().loadFileAsString();
    }

    const auto next = VendrilSettings::getInstance();
    EXPECT_EQ (next->getRenderCacheMaxSizeGbParameter()->getValue()->getAsDouble(), 2.5);
}

TEST_F (Settings, AChangeMadeOnAnotherThreadIsStoredOnTheMessageThread)
{
    hrbControllableLib::startAllAsyncUpdates();
    const auto settings = VendrilSettings::getInstance();

    // Joined at once, so the value is set before the check below, while the message thread has
    // pumped nothing since.
    std::thread writer ([&] { settings->getTooltipDelayMsParameter()->getValue()->setFromInt (250); });
    writer.join();
    EXPECT_FALSE (settings->getPropertiesFile().containsKey ("tooltipDelayMs")) << "stored off the message thread";

    EXPECT_TRUE (waitUntilStored ("tooltipDelayMs", "250ms"));
    hrbControllableLib::stopAllAsyncUpdates();
}

//==============================================================================
TEST_F (Settings, TheDecibelViewStoresOnlyTheLevel)
{
    const auto settings = VendrilSettings::getInstance();
    ASSERT_EQ (settings->getPrelistenLevelDbParameter()->getValue()->setFromDouble (-6.0), 0);

    // -6 dB is 10^(-6/20), about 0.501187.
    EXPECT_NEAR (settings->getPrelistenLevelParameter()->getValue()->getAsDouble(), 0.501187, 1e-6);
    EXPECT_EQ (settings->getPrelistenLevelDbParameter()->getValue()->getAsString(), "-6.00 dB");

    // The expected text comes from the level parameter itself, so the test does not fix its number
    // of digits; the next check covers their precision.
    ASSERT_TRUE (waitUntilStored ("prelistenLevel", settings->getPrelistenLevelParameter()->getValue()->getAsString()));
    EXPECT_NEAR (stored()["prelistenLevel"].getDoubleValue(), 0.501187, 1e-6);
    EXPECT_FALSE (stored().containsKey ("prelistenLevelDb"));
}

TEST_F (Settings, MultipleOutputsStoreTheNegatedStretchingFlag)
{
    const auto settings = VendrilSettings::getInstance();
    ASSERT_EQ (settings->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (true), 0);
    EXPECT_FALSE (settings->getEnableMultipleOutputsParameter()->getValue()->getAsBool());
    // Waits for true to reach the disk before the next change; both within one delay would end in
    // a single save that holds only false.
    ASSERT_TRUE (waitUntilStored ("enableMasterRealtimeStretching", "true"));
    EXPECT_TRUE (settings->isMasterRealtimeStretchingEnabled());

    ASSERT_EQ (settings->getEnableMultipleOutputsParameter()->getValue()->setFromBool (true), 0);

    EXPECT_FALSE (settings->isMasterRealtimeStretchingEnabled());
    ASSERT_TRUE (waitUntilStored ("enableMasterRealtimeStretching", "false"));
    EXPECT_FALSE (stored().containsKey ("enableMultipleOutputs"));
}

//==============================================================================
TEST_F (Settings, StoredTextsReadThroughTheConvertersAndUnknownKeysStay)
{
    writeProperties (settingsFile(), { { "guiWidthOnStartup", "Custom" },
                                       { "renderCacheMaxSizeGb", "2,5 GB" },
                                       { "tooltipDelayMs", "x" },
                                       { "prelistenOutputBus", "3" },
                                       { "enablePrelistenSyncOnStartup", "false" },
                                       { "someLaterSetting", "kept" } });

    const auto settings = VendrilSettings::getInstance();
    // Custom gives the default width of 525 rather than an error.
    EXPECT_EQ (settings->getGuiWidthOnStartupParameter()->getValue()->getAsInt(), 525);
    EXPECT_EQ (settings->getRenderCacheMaxSizeGbParameter()->getValue()->getAsDouble(), 2.5);
    // A text without a number gives 4000, not the default of 1000.
    EXPECT_EQ (settings->getTooltipDelayMsParameter()->getValue()->getAsInt(), 4000);
    // A bare number is a zero-based index into the choices: 0 is Output 1-2, so 3 is Output 7-8.
    EXPECT_EQ (settings->getPrelistenOutputBusParameter()->getValue()->getAsString(), "Output 7-8");
    EXPECT_FALSE (settings->isPrelistenSyncOnStartupEnabled());

    // One change makes the whole file be written again, which puts the untouched entries to the
    // test.
    ASSERT_EQ (settings->getGuiWidthOnStartupParameter()->getValue()->setFromInt (700), 0);
    ASSERT_TRUE (waitUntilStored ("guiWidthOnStartup", "Large"));
    EXPECT_EQ (stored()["someLaterSetting"], "kept");
    // A rewrite from the value would give "2.5 GB" with a point.
    EXPECT_EQ (stored()["renderCacheMaxSizeGb"], "2,5 GB") << "an unchanged setting keeps its text";
}
} // namespace
