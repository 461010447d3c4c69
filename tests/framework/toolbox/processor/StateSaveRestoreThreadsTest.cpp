/*
 * Races a loop of saves against a loop of restores on one processor whose state holds 24 floats
 * and a string list. Two reference blobs are made on the main thread first, then a second thread
 * restores them in turn while the main thread fills a row of saves. The comparison waits until
 * both loops have ended, so the verdict itself runs on one thread.
 */
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/TestAutomatedProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using vendril::test::TestAutomatedProcessor;

/** A host saving the state on one thread while restoring it on another: every saved blob must be
    one of the two restored states as a whole, never a state half restored. */
TEST (StateSaveAndRestore, FromTwoThreadsEverySaveIsOneWholeState)
{
    juce::ReferenceCountedObjectPtr<BasicControllable> engine (new BasicControllable());
    juce::Array<hrbControllableAPI::ParameterDefPtr> gains;

    for (int i = 0; i < 24; ++i)
    {
        gains.add (ParameterTypes::floatType().createParameter ("gain" + juce::String (i)));
        engine->addParameter (gains.getLast().get());
    }

    auto names = ParameterTypes::stringListType().createParameter ("names");
    engine->addParameter (names.get());

    TestAutomatedProcessor processor;
    processor.getXmlStateSerializer().addControllable (*engine, "engine");

    // Writes one recognisable value into every parameter before saving, so a blob with 0.25 in
    // some gains and 0.75 in others, or with a list partly refilled, equals neither reference.
    const auto stateWith = [&] (double value, const char* entry) {
        for (auto& gain : gains)
            gain->getValue()->setFromDouble (value);

        names->getValueList()->clear();

        for (int i = 0; i < 4; ++i)
            names->getValueList()->addString (entry + juce::String (i));

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    };

    const juce::MemoryBlock first = stateWith (0.25, "first "), second = stateWith (0.75, "second ");
    // Equal references would let a mixed state pass unnoticed.
    ASSERT_NE (first, second);

    constexpr int rounds = 300;
    // All slots exist before the race, so the vector never reallocates while saves are running.
    std::vector<juce::MemoryBlock> saved (rounds);

    std::thread restorer ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            // Even rounds restore the first state and odd rounds the second, 150 times each, so
            // successive restores change every value.
            const auto& blob = (i % 2 == 0) ? first : second;
            processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        }
    });

    for (auto& blob : saved)
        processor.getStateInformation (blob);

    // A thread still joinable at its destruction ends the program, and it uses locals of this test
    // by reference.
    restorer.join();

    int mixed = 0;

    for (const auto& blob : saved)
        if (blob != first && blob != second)
            ++mixed;

    EXPECT_EQ (mixed, 0) << "saves that caught a restore half done";
}
} // namespace
