#include "framework/toolbox/state/ParameterPathIndex.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/state/CommandLineStateSerializer.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;

/** Three controllables whose names overlap: "engine" and "engine.loop" share a start, two names
    hold dots, one a multi-byte character, one is there twice, and one controllable has no
    prefix. The serializer's own walk through the controllables is what every answer of the
    index is compared with. */
class PathIndexAgainstWalk : public ::testing::TestWithParam<const char*>
{
protected:
    PathIndexAgainstWalk()
    {
        for (auto [controllable, prefix, names] : { std::tuple (engine.get(), "engine", "gain,loop.gain,t\xc3\xa9mpo,gain,x"),
                                                    std::tuple (loop.get(), "engine.loop", "gain,ratio,t\xc3\xa9mpo"),
                                                    std::tuple (plain.get(), "", "gain,engine.gain,solo") })
        {
            for (const auto& name : juce::StringArray::fromTokens (juce::CharPointer_UTF8 (names), ",", {}))
                controllable->addParameter (ParameterTypes::floatType().createParameter (name).get());

            controllables.add (controllable);
            prefixes.add (prefix);
            walk->addControllable (*controllable, prefix);
        }
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> engine { new BasicControllable() }, loop { new BasicControllable() }, plain { new BasicControllable() };
    juce::ReferenceCountedArray<Controllable> controllables;
    juce::StringArray prefixes;
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::CommandLineStateSerializer> walk { new hrbControllableToolbox::CommandLineStateSerializer() };
};

TEST_P (PathIndexAgainstWalk, FindsWhatTheWalkFinds)
{
    const hrbControllableToolbox::ParameterPathIndex index (controllables, prefixes);
    const juce::String path { juce::CharPointer_UTF8 (GetParam()) };
    const auto expected = walk->findParameterByPath (path);

    EXPECT_EQ (index.find (path), expected.get()) << path;

    // The same path given as a prefix and a name, as a document's "c" and "p" give it.
    if (path.contains ("."))
    {
        EXPECT_EQ (index.find (path.upToFirstOccurrenceOf (".", false, false), path.fromFirstOccurrenceOf (".", false, false)), expected.get()) << path;
    }
}

// Found under the first prefix, the longer prefix, no prefix, with a multi-byte separator or
// name, and the first of the two parameters named "gain" in "engine"; not found for a prefix without its
// separator, a name of another controllable, an empty name and a wrong case.
INSTANTIATE_TEST_SUITE_P (Paths, PathIndexAgainstWalk,
                          ::testing::Values ("engine.gain", "engine.loop.gain", "engine.loop.ratio", "engine.t\xc3\xa9mpo", "engine.loop.t\xc3\xa9mpo",
                                             "engine\xc3\xa9gain", "engine\xe2\x86\x92x", "gain", "solo", "engine.gain.", "enginegain", "engine",
                                             "engine.", "ratio", "engine.solo", "Engine.gain", "engine.GAIN", "", "engine.x", "engine.loop"));
} // namespace
