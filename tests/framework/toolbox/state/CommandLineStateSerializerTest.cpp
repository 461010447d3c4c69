/*
 * Checks the state as a line of command arguments, in which each changed parameter becomes
 * "--prefix.name=value". The fixture registers one engine with a float, a text, a bool and a
 * string list. Most tests set values, take the text or file, overwrite the values and restore, so
 * that a passing check can only come from the restored text. A parameterised test repeats that
 * round trip with texts that are hard to quote. Restores and saves return 0 for success and 1 for
 * a file that cannot be read or written.
 */
#include "framework/toolbox/state/CommandLineStateSerializer.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using hrbControllableToolbox::CommandLineStateSerializer;

class CommandLineState : public ::testing::Test
{
protected:
    CommandLineState()
    {
        // Members are initialised before this body runs, so the parameters and the serializer
        // already exist here. The order of adding is also the order of the arguments in the text.
        for (auto* parameter : { gain.get(), name.get(), on.get(), steps.get() })
            engine->addParameter (parameter);

        serializer->addControllable (*engine, "engine");
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> engine { new BasicControllable() };
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr name = ParameterTypes::stringType().createParameter ("name");
    ParameterDefPtr on = ParameterTypes::boolType().createParameter ("on");
    ParameterDefPtr steps = ParameterTypes::stringListType().createParameter ("steps");
    juce::ReferenceCountedObjectPtr<CommandLineStateSerializer> serializer { new CommandLineStateSerializer() };
};

TEST_F (CommandLineState, DefaultsWriteNothingAndTextsWithBlanksAreQuoted)
{
    // A parameter still at its default is left out, so an untouched engine gives no text at all.
    EXPECT_EQ (serializer->getStateText(), "");

    gain->getValue()->setFromDouble (0.5);
    name->getValue()->setFromString ("my loop");
    on->getValue()->setFromBool (true);
    steps->getValueList()->addString ("a");
    steps->getValueList()->addString ("c$d");
    steps->getValueList()->addString ("e");

    // Only the first list entry follows the path and the equals sign; the others are further
    // tokens after it. Quotes appear around "my loop" for its blank and around "c$d" although it
    // has none, and every token is followed by a blank, the last one too.
    EXPECT_EQ (serializer->getStateText(),
               "--engine.gain=0.5 --engine.name=\"my loop\" --engine.on=true --engine.steps=a \"c$d\" e ");
}

TEST_F (CommandLineState, ValuesAndListsRoundTrip)
{
    gain->getValue()->setFromDouble (0.125);
    name->getValue()->setFromString ("C:\\loops\\my loop");
    on->getValue()->setFromBool (true);

    // The empty entry comes last, where it has nothing after it to mark its place and must still
    // count as a third entry.
    for (const char* entry : { "first one", "second", "" })
        steps->getValueList()->addString (entry);

    const auto text = serializer->getStateText();
    // Every value is moved away from what was saved. The entry "stale" shows whether a restore
    // replaces the list or appends to it: appending would give four entries, not three.
    gain->getValue()->setFromDouble (0.0);
    name->getValue()->setFromString ("");
    on->getValue()->setFromBool (false);
    steps->getValueList()->clear();
    steps->getValueList()->addString ("stale");

    EXPECT_EQ (serializer->restoreFromString (text), 0);

    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.125);
    EXPECT_EQ (name->getValue()->getAsString(), "C:\\loops\\my loop");
    EXPECT_TRUE (on->getValue()->getAsBool());
    ASSERT_EQ (steps->getValueList()->size(), 3);
    EXPECT_EQ (steps->getValueList()->get (0)->getAsString(), "first one");
    EXPECT_EQ (steps->getValueList()->get (1)->getAsString(), "second");
    EXPECT_EQ (steps->getValueList()->get (2)->getAsString(), "");
}

TEST_F (CommandLineState, UnknownPathsAndStrayTokensAreSkipped)
{
    // Unknown paths and loose words do not make the restore fail. The "x" after the unknown path
    // is dropped with it, and "--other.gain=2" must not reach the gain of "engine", which keeps
    // 0.75.
    EXPECT_EQ (serializer->restoreFromString ("stray --engine.nothing=3 x --engine.gain=0.75 --other.gain=2"), 0);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.75);
    // Loose words must not end up as list entries either.
    EXPECT_EQ (steps->getValueList()->size(), 0);
}

TEST_F (CommandLineState, SavingReplacesTheFileAndAFailedSaveIsReported)
{
    const vendril::test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("state.txt");
    gain->getValue()->setFromDouble (0.5);

    ASSERT_EQ (serializer->saveToFile (file), 0);
    // The second save shows that the file is replaced: appending would leave the argument in it
    // twice.
    ASSERT_EQ (serializer->saveToFile (file), 0);
    EXPECT_EQ (file.loadFileAsString(), "--engine.gain=0.5 ");

    gain->getValue()->setFromDouble (0.0);
    EXPECT_EQ (serializer->restoreFromFile (file), 0);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    // A file that does not exist is reported with 1, unlike unknown content, which is skipped with
    // 0.
    EXPECT_EQ (serializer->restoreFromFile (folder.getChildFile ("missing.txt")), 1);

    // A folder that cannot hold files, whatever the rights of the test: a plain file.
    const auto notAFolder = folder.getChildFile ("plain");
    // With a plain file in the place of the parent folder, no child can be created below it.
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    EXPECT_EQ (serializer->saveToFile (notAFolder.getChildFile ("state.txt")), 1);
}

/** Hostile texts as a text value and as every entry of a list, with a flag set after them that a
    text running into the next argument would swallow or overwrite. */
class CommandLineHostileText : public CommandLineState, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (CommandLineHostileText, RoundTripsExactly)
{
    // The cases hold multi-byte UTF-8, so the bytes are decoded explicitly.
    const auto text = juce::String::fromUTF8 (GetParam());
    name->getValue()->setFromString (text);
    on->getValue()->setFromBool (true);

    // The text stands first and last around a harmless "x", so it is tried both before another
    // entry and at the very end of the state. The list is written after "on", so an entry such as
    // "--engine.on=false" that escaped its quotes would turn the flag off again.
    for (const auto& entry : { text, juce::String ("x"), text })
        steps->getValueList()->addString (entry);

    const auto state = serializer->getStateText();
    name->getValue()->setFromString ("");
    // The flag is turned off so that true can only come back from the state text.
    on->getValue()->setFromBool (false);
    steps->getValueList()->clear();

    ASSERT_EQ (serializer->restoreFromString (state), 0);
    EXPECT_EQ (name->getValue()->getAsString(), text) << state;
    EXPECT_TRUE (on->getValue()->getAsBool()) << state;
    // A text split at a blank or merged with its neighbour shows up here as a wrong number of
    // entries.
    ASSERT_EQ (steps->getValueList()->size(), 3) << state;
    EXPECT_EQ (steps->getValueList()->get (0)->getAsString(), text) << state;
    EXPECT_EQ (steps->getValueList()->get (1)->getAsString(), "x") << state;
    EXPECT_EQ (steps->getValueList()->get (2)->getAsString(), text) << state;
}

// The cases combine quotes, backslashes, blanks, line breaks and whole arguments. A text ending in
// a backslash, such as "C:\loops\", is the delicate one: written as it is before a closing quote,
// it would escape that quote. The last literal is split before its "e" because a hex escape takes
// in every hex digit that follows.
INSTANTIATE_TEST_SUITE_P (Texts, CommandLineHostileText,
                          ::testing::Values ("plain", "", " ", "my loop", "12\"", "\"", "\"\"", "\"quoted\"",
                                             "a \"b\" c", "back\\slash", "C:\\loops\\", "\\", "\\\"", "\\\\\"",
                                             "a=b", "=", "--", "-- x", "--engine.on=false",
                                             "\" --engine.on=false \"", "x --engine.on=false", "$HOME",
                                             "tab\there", "line\nbreak", "Gr\xc3\xb6\xc3\x9f"
                                                                         "e \xe2\x99\xaa \xe6\x97\xa5\xe6\x9c\xac"));
} // namespace
