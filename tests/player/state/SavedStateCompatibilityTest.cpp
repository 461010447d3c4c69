#include "player/processor/VendrilPluginProcessor.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "tests/player/state/EarlierFullPlayerState.h"
#include "tests/player/state/FullPlayerState.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace
{
using namespace vendril::test;

/** The "p" elements of a state document by parameter name, pointing into the document. */
std::map<juce::String, const juce::XmlElement*> savedParametersByName (const juce::XmlElement& state)
{
    std::map<juce::String, const juce::XmlElement*> byName;

    for (auto* controllable : state.getChildIterator())
        for (auto* parameter : controllable->getChildIterator())
            byName.emplace (parameter->getStringAttribute ("name"), parameter);

    return byName;
}

/** How many of the earlier document's parameters the other document holds with the same value
    and list entries; the first that differs or is missing goes to the test's output. */
int countSameParameters (const juce::XmlElement& earlier, const juce::XmlElement& other)
{
    const auto otherByName = savedParametersByName (other);
    int same = 0;
    bool reported = false;

    for (const auto& [name, element] : savedParametersByName (earlier))
    {
        const auto found = otherByName.find (name);

        if (found != otherByName.end() && found->second->isEquivalentTo (element, false))
            ++same;
        else if (! std::exchange (reported, true))
            ADD_FAILURE() << "first difference at \"" << name << "\": " << element->toString (juce::XmlElement::TextFormat().singleLine())
                          << " against " << (found != otherByName.end() ? found->second->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String ("nothing"));
    }

    return same;
}

/** A blob written by the earlier state writer, and a fresh processor beside it. */
class EarlierSavedState : public ::testing::Test
{
protected:
    EarlierSavedState()
    {
        earlierBlob = earlierFullPlayerStateBlob();
        earlierState = juce::AudioProcessor::getXmlFromBinary (earlierBlob.getData(), static_cast<int> (earlierBlob.getSize()));
    }

    std::unique_ptr<juce::XmlElement> currentState() const
    {
        hrbControllableToolbox::XmlStateSerializer serializer;
        serializer.addControllable (processor.getEngine().getDispatcher(), "engine");
        return serializer.createXml();
    }

    ScopedHome home; // before the processor, which reads the settings and the library below it
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPluginProcessor processor;
    juce::MemoryBlock earlierBlob;
    std::unique_ptr<juce::XmlElement> earlierState;
};

TEST_F (EarlierSavedState, RestoresEveryValueItHolds)
{
    ASSERT_NE (earlierState, nullptr);
    const auto saved = savedParametersByName (*earlierState);
    ASSERT_GT (saved.size(), 3000u);

    processor.setStateInformation (earlierBlob.getData(), static_cast<int> (earlierBlob.getSize()));

    EXPECT_EQ (countSameParameters (*earlierState, *currentState()), static_cast<int> (saved.size()));
}

TEST_F (EarlierSavedState, IsWhatThisBuildWritesForTheSameValues)
{
    ASSERT_NE (earlierState, nullptr);
    setEveryHostParameterAwayFromDefault (processor);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // Unwrapped and parsed by JUCE's own reader, as every earlier build read its blobs.
    const auto written = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (countSameParameters (*earlierState, *written), static_cast<int> (savedParametersByName (*earlierState).size()));
}
} // namespace
