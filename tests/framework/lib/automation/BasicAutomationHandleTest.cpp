/*
 * Checks how automation handles translate between a host's range of 0 to 1 and the values that
 * parameters store. The fixture publishes five parameters on a test processor, so their host
 * indexes follow the publishing order. Tests then write from the host side, through the handle's
 * setters or through the processor's own parameter list, and read the result from the stored
 * value, a recording host's event texts or a listener. A parameter has one current handle, so
 * publishing a fixture parameter again replaces the handle it got here.
 */
#include "framework/lib/automation/LinearAutomationNormalizer.h"
#include "framework/lib/forwarding/DelegatingParameter.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/TestAutomatedProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::HostRecorder;
using vendril::test::TestAutomatedProcessor;

/** One parameter of each kind, published in this order: a double from 0 to 100, an int from 0 to
    10, a bool, a text and a double with the choices 1, 2, 4 and 8. */
class AutomationHandleFixture : public ::testing::Test
{
protected:
    AutomationHandleFixture()
    {
        setLimits (*gain, 0.0, 100.0);
        setLimits (*steps, 0.0, 10.0);

        for (const double choice : { 1.0, 2.0, 4.0, 8.0 })
            ratio->getChoices()->addDouble (choice);

        // Starts on the first choice, because the initial 0 is not one of the choices.
        ratio->getValue()->setFromDouble (1.0);

        // The order fixes the host indexes: gain 0, steps 1, mute 2, label 3 and ratio 4. The
        // event texts expected below contain these numbers, so a new parameter belongs at the end.
        for (auto* parameter : { gain.get(), steps.get(), mute.get(), label.get(), ratio.get() })
            processor->addAutomatedParameter (*parameter);
    }

    static void setLimits (Parameter& parameter, double minimum, double maximum)
    {
        parameter.getMinimum()->setFromDouble (minimum);
        parameter.getMaximum()->setFromDouble (maximum);
    }

    // Needs a published parameter, as the handle pointer is dereferenced without a check.
    static AutomationHandle& handleOf (const ParameterDefPtr& parameter) { return *parameter->getAutomationHandle(); }

    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr steps = ParameterTypes::intType().createParameter ("steps");
    ParameterDefPtr mute = ParameterTypes::boolType().createParameter ("mute");
    ParameterDefPtr label = ParameterTypes::stringType().createParameter ("label");
    ParameterDefPtr ratio = ParameterTypes::floatType().createParameter ("ratio");
    // Declared last and so destroyed first, while the parameters it publishes still exist.
    std::unique_ptr<TestAutomatedProcessor> processor = std::make_unique<TestAutomatedProcessor>();
};

// Names a fixture parameter in the case table, which is built before any fixture object exists and
// so cannot hold the parameter itself.
enum class Published
{
    gain,
    steps,
    mute,
    label,
    ratio
};

struct HostWriteCase
{
    const char* name;
    Published target;
    // May lie outside 0 to 1 or be NaN, since the handle has to cope with both.
    float hostValue;
    // The stored value read back as text, so that one table can serve all parameter kinds.
    const char* storedText;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const HostWriteCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class HostWrites : public AutomationHandleFixture, public ::testing::WithParamInterface<HostWriteCase>
{
protected:
    // The break for ratio leads to the final return, so each path returns a reference. An
    // enumerator added without its own case would also end up at ratio.
    ParameterDefPtr& parameterOf (Published target)
    {
        switch (target)
        {
            case Published::gain: return gain;
            case Published::steps: return steps;
            case Published::mute: return mute;
            case Published::label: return label;
            case Published::ratio: break;
        }

        return ratio;
    }
};

TEST_P (HostWrites, StoreTheParameterValue)
{
    const auto& c = GetParam();
    auto& parameter = parameterOf (c.target);
    // The label keeps this text as it is, and its case expects to find it again after the host
    // write. For the other kinds the host write has to replace whatever the text was converted to.
    parameter->getValue()->setFromString ("unchanged");

    handleOf (parameter).setFromHost (c.hostValue);

    EXPECT_EQ (parameter->getValue()->getAsString(), c.storedText);
}

// Numbers scale over the limits: 0.25 of 0 to 100 is 25. Ints round ties to even, so 0.25 of 10 is
// 2.5 and gives 2, while 7.5 gives 8. Choices scale over their index: 0.5 of the last index 3 is
// 1.5, which rounds to index 2, the choice 4. A bool turns true above 0.5, not at it.
const HostWriteCase hostWriteCases[] = {
    { "DoubleQuarter", Published::gain, 0.25f, "25" },
    { "DoubleAboveOneIsTheMaximum", Published::gain, 1.5f, "100" },
    { "DoubleBelowZeroIsTheMinimum", Published::gain, -1.0f, "0" },
    { "DoubleNotANumberIsTheMinimum", Published::gain, std::numeric_limits<float>::quiet_NaN(), "0" },
    { "IntQuarterTiesToEven", Published::steps, 0.25f, "2" },
    { "IntThreeQuartersTiesToEven", Published::steps, 0.75f, "8" },
    { "IntAboveOneIsTheMaximum", Published::steps, 7.0f, "10" },
    { "BoolHalfIsFalse", Published::mute, 0.5f, "false" },
    { "BoolAboveHalfIsTrue", Published::mute, 0.5001f, "true" },
    { "TextIgnoresTheHost", Published::label, 0.7f, "unchanged" },
    { "ChoiceNearestTiesToEven", Published::ratio, 0.5f, "4" },
    { "ChoiceLast", Published::ratio, 1.0f, "8" },
};

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (AutomationHandle, HostWrites, ::testing::ValuesIn (hostWriteCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

using AutomationHandleTest = AutomationHandleFixture;

TEST_F (AutomationHandleTest, ReadsValuesAndDefaultsInHostRange)
{
    gain->getValue()->setFromDouble (25.0);
    gain->getDefaultValue()->setFromDouble (50.0);
    mute->getValue()->setFromBool (true);
    // Not one of the choices 1, 2, 4 and 8, so there is no index to scale and the handle answers
    // 0.
    ratio->getValue()->setFromDouble (0.5);

    EXPECT_FLOAT_EQ (handleOf (gain).getNormalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ (handleOf (gain).getNormalizedDefault(), 0.5f);
    EXPECT_EQ (handleOf (mute).getNormalizedValue(), 1.0f);
    EXPECT_EQ (handleOf (mute).getNormalizedDefault(), 0.0f);
    // A text has no position in the host range and reads as 0.
    EXPECT_EQ (handleOf (label).getNormalizedValue(), 0.0f);
    EXPECT_EQ (handleOf (ratio).getNormalizedValue(), 0.0f) << "below the first choice";
}

// A setter does not just store the value: 25 becomes 0.25 for the host, which is told about it
// between the begin and end of the gesture, and the parameter ends up at 25 again.
TEST_F (AutomationHandleTest, SettersTakeTheHostsRoadInsideAGesture)
{
    HostRecorder host (*processor);
    auto& handle = handleOf (gain);

    handle.beginGesture();
    handle.setDouble (25.0);
    handle.endGesture();

    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 0", "value 0 0.25", "end 0" }));
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 25.0);
}

// Unlike a host write, which rounds, this setter cuts off the fraction: 3.9 becomes 3 and goes to
// the host as 3 / 10 = 0.3. Rounding would have given 4.
TEST_F (AutomationHandleTest, SetDoubleOnAnIntTruncatesTowardZero)
{
    HostRecorder host (*processor);

    handleOf (steps).setDouble (3.9);
    // NaN must neither change the value nor reach the host, hence the single event below.
    handleOf (steps).setDouble (std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ (steps->getValue()->getAsInt(), 3);
    EXPECT_EQ (host.events, (std::vector<std::string> { "value 1 0.3" }));
}

TEST_F (AutomationHandleTest, SetBoolSendsZeroOrOne)
{
    HostRecorder host (*processor);

    handleOf (mute).setBool (true);
    EXPECT_TRUE (mute->getValue()->getAsBool());
    handleOf (mute).setBool (false);

    EXPECT_FALSE (mute->getValue()->getAsBool());
    // The first number is the host index of mute, the second the value sent.
    EXPECT_EQ (host.events, (std::vector<std::string> { "value 2 1", "value 2 0" }));
}

TEST_F (AutomationHandleTest, TakesTheParametersNameWhenGivenNone)
{
    auto volume = ParameterTypes::floatType().createParameter ("volume");
    setLimits (*volume, 0.0, 1.0);

    auto named = ParameterTypes::floatType().createParameter ("volumeC1");
    setLimits (*named, 0.0, 1.0);

    EXPECT_EQ (processor->addAutomatedParameter (*volume)->getName(), "volume");
    EXPECT_EQ (processor->addAutomatedParameter (*named, "Volume C1")->getName(), "Volume C1");
    EXPECT_EQ (handleOf (gain).getName(), "gain");
}

// By default 0.51 of 0 to 100 would store 51. The normalizer with the argument 0.02 brings it to
// 50, which shows that the given object is used.
TEST_F (AutomationHandleTest, AGivenNormalizerIsUsed)
{
    auto volume = ParameterTypes::floatType().createParameter ("volume");
    setLimits (*volume, 0.0, 100.0);
    auto* handle = processor->addAutomatedParameter (*volume, {}, new hrbControllableLib::LinearAutomationNormalizer (0.02f));

    handle->setFromHost (0.51f);

    EXPECT_DOUBLE_EQ (volume->getValue()->getAsDouble(), 50.0);
}

TEST_F (AutomationHandleTest, GivesTextsOfHostValuesAndHostValuesOfTexts)
{
    EXPECT_EQ (handleOf (gain).getTextForNormalized (0.25f), "25");
    // Rounds like a host write, so the text shown for 0.25 matches the 2 that would be stored.
    EXPECT_EQ (handleOf (steps).getTextForNormalized (0.25f), "2");
    EXPECT_EQ (handleOf (mute).getTextForNormalized (0.7f), "true");
    EXPECT_EQ (handleOf (ratio).getTextForNormalized (1.0f), "8");

    EXPECT_FLOAT_EQ (handleOf (gain).getNormalizedForText ("75"), 0.75f);
    EXPECT_FLOAT_EQ (handleOf (steps).getNormalizedForText ("5"), 0.5f);
    EXPECT_EQ (handleOf (mute).getNormalizedForText ("on"), 1.0f);
    EXPECT_EQ (handleOf (mute).getNormalizedForText ("off"), 0.0f);
    // The text 2 is the choice at index 1, and the last index is 3, hence one third. The distance
    // between the choice values plays no part.
    EXPECT_FLOAT_EQ (handleOf (ratio).getNormalizedForText ("2"), 1.0f / 3.0f);
}

TEST_F (AutomationHandleTest, ARepublishedParameterKeepsOnlyItsNewHandle)
{
    // Published again by a second instance, as one processor publishes each path once.
    AutomationHandlePtr first = &handleOf (gain);
    TestAutomatedProcessor other;
    // Takes index 0 in the second instance, so gain gets index 1 there and differs from its index
    // 0 in the first.
    other.addAutomatedParameter (*steps);
    auto* second = other.addAutomatedParameter (*gain, "again");

    EXPECT_EQ (gain->getAutomationHandle(), second);
    // The old handle is still held by first, so its address cannot have been reused for the new
    // one and the comparison means something.
    EXPECT_NE (first.get(), second);
    EXPECT_EQ (second->getHostIndex(), 1);
    EXPECT_EQ (second->getName(), "again");

    // The handles go before the instance they point to.
    gain->dropAutomationHandle();
    steps->dropAutomationHandle();
}
TEST_F (AutomationHandleTest, HostWritesOnTheAudioThreadAllocateNothing)
{
    vendril::test::RecordingListener listener;

    // Registered as asynchronous listeners, so the writing thread only has to queue the change.
    for (auto* parameter : { gain.get(), steps.get(), mute.get(), ratio.get() })
        parameter->addListener (&listener, false);

    // Both variables are written by the audio thread and read here after the join, so they need no
    // atomics.
    std::size_t allocations = 0;
    float readBack = 0.0f;

    // A host calls from its audio thread; listeners hear of it later, on the message thread.
    std::thread audio ([&] {
        // Created inside the thread, so that the allocations for starting it are not counted.
        const vendril::test::ScopedAllocationCount counted;

        for (int block = 0; block < 100; ++block)
            for (auto* parameter : { gain.get(), steps.get(), mute.get(), ratio.get() })
            {
                auto* published = processor->getParameters()[parameter->getAutomationHandle()->getHostIndex()];
                // Runs through 0, 0.1 and so on to 0.9, so consecutive blocks send different
                // values and there are real changes to queue.
                published->setValue (static_cast<float> (block % 10) / 10.0f);
                readBack += published->getValue();
            }

        // Taken before the thread ends, so its shutdown is left out as well.
        allocations = counted.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    // Using the sum also keeps the reads from being optimised away.
    EXPECT_GT (readBack, 0.0f);
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return listener.count() > 0; }, 2000));

    // The listener is a local and dies before the fixture's parameters, so it has to be taken off
    // them first.
    for (auto* parameter : { gain.get(), steps.get(), mute.get(), ratio.get() })
        parameter->removeListener (&listener, false);
}
TEST_F (AutomationHandleTest, APublishedDelegatingParameterIsAutomatedOnItsTarget)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DelegatingParameter> path { new hrbControllableLib::DelegatingParameter ("loop0.gain", *gain) };
    // The fixture has already published gain. Its handle goes first, so that the one found below
    // can only come from publishing the path.
    gain->dropAutomationHandle();

    auto* handle = processor->addAutomatedParameter (*path);
    ASSERT_NE (handle, nullptr);
    // The parameter published last is the path's, and 0.25 of gain's limits of 0 to 100 is 25.
    processor->getParameters().getLast()->setValue (0.25f);

    EXPECT_EQ (handle->getParameter(), gain.get());
    EXPECT_EQ (path->getAutomationHandle(), handle);
    EXPECT_EQ (gain->getAutomationHandle(), handle);
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 25.0);
    EXPECT_EQ (handle->getName(), "loop0.gain");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters().getLast())->paramID, "loop0-gain")
        << "the id comes from the published path, not from the target's name";
}

TEST_F (AutomationHandleTest, HostWritesReachTheStoredValueThroughForwardingValues)
{
    // The copy gets no limits of its own here. It follows those of gain, so 0.75 means 75.
    auto copy = gain->createForwardingCopy ("gainCopy", nullptr);
    auto* handle = processor->addAutomatedParameter (*copy);

    handle->setFromHost (0.75f);

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 75.0);
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return copy->getValue()->getAsDouble() == 75.0; }, 2000));
}

TEST_F (AutomationHandleTest, AHostWriteOfTheStoredValueNotifiesNobody)
{
    vendril::test::RecordingListener listener;
    // A synchronous listener is called during the write on this thread, so its count can be
    // compared without pumping messages.
    gain->addListener (&listener, true);
    gain->getValue()->setFromDouble (25.0);
    const int before = listener.count();

    // 0.25 maps to exactly the 25 already stored, so there is no change to report.
    handleOf (gain).setFromHost (0.25f);
    EXPECT_EQ (listener.count(), before);

    handleOf (gain).setFromHost (0.5f);
    EXPECT_EQ (listener.count(), before + 1);

    gain->removeListener (&listener, true);
}
} // namespace
