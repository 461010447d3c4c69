/*
 * Checks the XML state from both ends: the exact text written, and what a restore changes,
 * refuses, logs and notifies. The main fixture registers two controllables and attaches one
 * listener to all of their parameters, so tests can compare notification counts before and after a
 * restore. Documents are mostly made by editing a saved text or written out by hand. Further tests
 * hold the number texts against std::to_chars, and the single-line writer against JUCE's own
 * output of the same document. A result of 0 means the document was accepted, even if single
 * values in it were refused, and 1 that nothing was restored.
 */
#include "framework/toolbox/state/XmlStateSerializer.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/lib/xml/Utf8Text.h"
#include "framework/toolbox/state/ParameterPathIndex.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using hrbControllableToolbox::XmlStateSerializer;
using vendril::test::RecordingListener;

/** An "engine" with a double, an excluded bool, an undefined text and an int list, and a second
    controllable registered without prefix. */
class XmlState : public ::testing::Test
{
protected:
    XmlState()
    {
        // The start values are set before the listener is attached further down, so each test
        // begins with a count of zero.
        gain->getValue()->setFromDouble (0.5);
        // An undefined value is saved as an element without a "value" attribute.
        label->getValue()->setUndefined();
        steps->getValueList()->addInt (1);
        steps->getValueList()->addInt (-2);
        engine->addParameter (gain.get());
        // The flag excludes the parameter from saving: "mute" is missing in the written document,
        // though a restore still applies an entry for it.
        engine->addParameter (mute.get(), true);
        engine->addParameter (label.get());
        engine->addParameter (steps.get());
        loop->addParameter (ratio.get());
        ratio->getValue()->setFromDouble (1.0 / 3.0);

        serializer->addControllable (*engine, "engine");
        serializer->addControllable (*loop, "");

        for (auto* parameter : { gain.get(), mute.get(), label.get(), steps.get(), ratio.get() })
            parameter->addListener (&listener, true);
    }

    ~XmlState() override
    {
        // The listener is the last member and so the first to be destroyed, while the parameters
        // are still alive. It has to be detached before that.
        for (auto* parameter : { gain.get(), mute.get(), label.get(), steps.get(), ratio.get() })
            parameter->removeListener (&listener, true);
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> engine { new BasicControllable() }, loop { new BasicControllable() };
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr mute = ParameterTypes::boolType().createParameter ("mute");
    ParameterDefPtr label = ParameterTypes::stringType().createParameter ("label");
    ParameterDefPtr steps = ParameterTypes::intListType().createParameter ("steps");
    ParameterDefPtr ratio = ParameterTypes::floatType().createParameter ("loop.ratio");
    juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer { new XmlStateSerializer() };
    RecordingListener listener;
};

TEST_F (XmlState, WritesTheDocumentOfEverySavedParameter)
{
    // A list carries value="0" beside its entries, an undefined value has no attribute, and a
    // controllable without prefix gives a bare "c". Numbers are rounded to ten significant digits,
    // so 1/3 becomes 0.3333333333. Lines end in CR LF.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<state>\r\n"
        "  <c prefix=\"engine\">\r\n"
        "    <p name=\"gain\" value=\"0.5\"/>\r\n"
        "    <p name=\"label\"/>\r\n"
        "    <p name=\"steps\" value=\"0\">\r\n"
        "      <v>1</v>\r\n"
        "      <v>-2</v>\r\n"
        "    </p>\r\n"
        "  </c>\r\n"
        "  <c>\r\n"
        "    <p name=\"loop.ratio\" value=\"0.3333333333\"/>\r\n"
        "  </c>\r\n"
        "</state>\r\n";

    EXPECT_EQ (serializer->getStateText(), expected);

    const auto xml = serializer->createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("state"));
    EXPECT_EQ (xml->getNumChildElements(), 2);
}

TEST_F (XmlState, RestoringEqualValuesNotifiesNobodyAndChangesNotifyOnceAtTheEnd)
{
    const auto saved = serializer->getStateText();
    // The ratio holds 1/3 while the text says 0.3333333333. This too must count as equal, or each
    // restore of an unchanged state would notify.
    EXPECT_EQ (serializer->restoreFromString (saved), 0);
    EXPECT_EQ (listener.count(), 0);

    gain->getValue()->setFromDouble (0.9);
    steps->getValueList()->get (0)->setFromInt (5);
    mute->getValue()->setFromBool (true);
    // The three direct changes above may notify by themselves, so the count is taken after them.
    const int before = listener.count();

    // The edited document differs from the current state in four places: the gain goes from 0.9 to
    // 0.25, the first step from 5 to 7, the label gets a text, and "TRUE" turns the mute from true
    // to false.
    juce::String changed = saved.replace ("<v>1</v>", "<v>7</v>").replace ("value=\"0.5\"", "value=\"0.25\"");
    changed = changed.replace ("<p name=\"label\"/>", "<p name=\"label\" value=\"a b\"/><p name=\"mute\" value=\"TRUE\"/>");
    EXPECT_EQ (serializer->restoreFromString (changed), 0);

    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.25);
    EXPECT_EQ (label->getValue()->getAsString(), "a b");
    EXPECT_FALSE (mute->getValue()->getAsBool()) << "only the exact text true is true; excluded entries still apply";
    ASSERT_EQ (steps->getValueList()->size(), 2);
    EXPECT_EQ (steps->getValueList()->get (0)->getAsInt(), 7);
    EXPECT_EQ (steps->getValueList()->get (1)->getAsInt(), -2);

    // gain, label, mute and steps once each, though steps was cleared and refilled.
    EXPECT_EQ (listener.count() - before, 4);
}

TEST_F (XmlState, AnAbsentValueLeavesTheCurrentOneAndAnEmptyListStaysEmpty)
{
    // Three entries here have nothing to apply: a label without a value, a gain with only a list
    // entry, and a name that no parameter has. Only the ratio is really set.
    const juce::String document = "<state><c prefix=\"engine\"><p name=\"label\"/><p name=\"gain\"><v>3</v></p>"
                                  "<p name=\"nothing\" value=\"1\"/></c><c><p name=\"loop.ratio\" value=\"2\"/></c></state>";
    label->getValue()->setFromString ("kept");
    auto fresh = ParameterTypes::floatListType().createParameter ("fresh");
    engine->addParameter (fresh.get());
    // The extra element goes in front of the end of the first "c", and so belongs to "engine".
    const juce::String withFresh = document.replace ("</c><c>", "<p name=\"fresh\"><v>1</v><v>2</v></p></c><c>");

    EXPECT_EQ (serializer->restoreFromString (withFresh), 0);

    EXPECT_EQ (label->getValue()->getAsString(), "kept");
    // A list that is empty before the restore is not filled, although the document offers two
    // entries for it.
    EXPECT_EQ (fresh->getValueList()->size(), 0);
    EXPECT_EQ (ratio->getValue()->getAsDouble(), 2.0);
    // A "v" child is no substitute for the attribute: a single value stays as it was.
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
}

TEST_F (XmlState, RepeatedRestoresNotifyAsTheFirstAndFindParametersAddedBetweenThem)
{
    const auto saved = serializer->getStateText();
    // Only the gain differs from the saved text, so there is one notification for the whole
    // document.
    EXPECT_EQ (serializer->restoreFromString (saved.replace ("value=\"0.5\"", "value=\"0.25\"")), 0);
    EXPECT_EQ (listener.count(), 1);

    // Between restores every parameter notifies at once again.
    gain->getValue()->setFromDouble (0.75);
    EXPECT_EQ (listener.count(), 2);

    auto late = ParameterTypes::floatType().createParameter ("late");
    // The parameter joins after a restore has already run, so a lookup kept unchanged from that
    // restore would miss it.
    engine->addParameter (late.get());
    late->addListener (&listener, true);
    // The saved text takes the gain from 0.75 back to 0.5 and sets the new parameter to 4, which
    // raises the count from 2 to 4.
    EXPECT_EQ (serializer->restoreFromString (saved.replace ("<p name=\"label\"/>", "<p name=\"label\"/><p name=\"late\" value=\"4\"/>")), 0);

    EXPECT_EQ (late->getValue()->getAsDouble(), 4.0);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (listener.count(), 4) << "gain and late, once each";
    // The fixture's destructor does not know this parameter, so it is detached here, before the
    // listener goes away.
    late->removeListener (&listener, true);
}

TEST_F (XmlState, FilesRoundTripAndUnreadableInputReportsFailure)
{
    const vendril::test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("state.xml");
    ASSERT_EQ (serializer->saveToFile (file), 0);

    // Both values are moved off the saved ones, so the checks below can only pass if the file was
    // applied.
    gain->getValue()->setFromDouble (0.1);
    steps->getValueList()->get (1)->setFromInt (9);
    EXPECT_EQ (serializer->restoreFromFile (file), 0);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (steps->getValueList()->get (1)->getAsInt(), -2);

    EXPECT_EQ (serializer->restoreFromString ("not xml <"), 1);
    EXPECT_EQ (serializer->restoreFromFile (folder.getChildFile ("missing.xml")), 1);
    EXPECT_TRUE (serializer->getStateText().contains ("<p name=\"gain\" value=\"0.5\"/>")) << "a failed parse leaves a writable state";
}

TEST_F (XmlState, RestoringAfterAFailedParseReportsFailureAndChangesNothing)
{
    // The closing tags of "c" and "state" are missing. The gain in it is readable, but must not be
    // applied from a document that fails to parse.
    ASSERT_EQ (serializer->restoreFromString ("<state><c prefix=\"engine\"><p name=\"gain\" value=\"0.25\"/>"), 1);
    const int before = listener.count();

    // Called directly after the failure, this has no parsed document to work from, and must say so
    // rather than clear lists or notify.
    EXPECT_EQ (serializer->restoreAll(), 1);
    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (steps->getValueList()->size(), 2);
    EXPECT_EQ (listener.count(), before) << "nobody is told of a restore that did not happen";
}

/** Counts the lines written to JUCE's log while it is installed. */
struct CountingLogger final : juce::Logger
{
    // JUCE keeps a plain pointer to the current logger, so the destructor has to take it out
    // again. It sets none, and does not bring back a logger that was installed before.
    CountingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CountingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

// Stored values that no parameter may hold: each leaves its parameter as it was, the valid
// values beside it are applied, and the restore logs the refusals in one line.
struct RefusedValueCase
{
    const char* name;
    juce::String parameter; // its "p" element under "engine"
    juce::String stored;
};

class XmlStateRefusedValue : public XmlState, public ::testing::WithParamInterface<RefusedValueCase>
{
protected:
    XmlStateRefusedValue()
    {
        // The permitted values have gaps, so a stored number can lie below, between or above them.
        for (const int choice : { 1, 2, 4, 64 })
            mode->getChoices()->addInt (choice);
        mode->getValue()->setFromInt (4);
        // The engine is already registered with the serializer, and parameters added to it later
        // are saved and restored as well.
        engine->addParameter (mode.get());
    }

    ParameterDefPtr mode = ParameterTypes::intType().createParameter ("mode");
};

TEST_P (XmlStateRefusedValue, KeepsTheParameterAppliesTheRestAndLogsOnce)
{
    // A full snapshot lets the test compare all saved parameters at once, not just the one named
    // by the case.
    const auto before = serializer->createXml();
    // Each document holds two values to refuse: the one of the case, and 100000, which is not
    // among the choices of "mode". In the cases about "mode" itself the element simply appears
    // twice.
    const auto document = "<state><c prefix=\"engine\"><p name=\"" + GetParam().parameter + "\" value=\"" + GetParam().stored
                          + "\"/><p name=\"mode\" value=\"100000\"/></c><c><p name=\"loop.ratio\" value=\"0.25\"/></c></state>";

    const CountingLogger log;
    EXPECT_EQ (serializer->restoreFromString (document), 0);

    EXPECT_EQ (ratio->getValue()->getAsDouble(), 0.25) << "the valid value is applied";
    // The one accepted value is put back to 1/3, so that the whole document can be compared with
    // the snapshot.
    ratio->getValue()->setFromDouble (1.0 / 3.0);
    // With false as the second argument the order of the attributes counts too.
    EXPECT_TRUE (serializer->createXml()->isEquivalentTo (before.get(), false)) << serializer->createXml()->toString();
    EXPECT_TRUE (std::isfinite (gain->getValue()->getAsDouble()));
    // Two refusals give a single line that carries their number, so a broken document cannot flood
    // the log.
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].contains ("2 stored values")) << log.lines[0];
}

// The cases cover numbers that are not finite, 1e309, which is beyond the largest double of about
// 1.8e308, integers outside the choices 1 to 64, and a text of 1,048,576 characters. The case
// names are plain letters because they become part of the test names.
INSTANTIATE_TEST_SUITE_P (
    Values, XmlStateRefusedValue,
    ::testing::Values (RefusedValueCase { "NaN", "gain", "NaN" }, RefusedValueCase { "Infinity", "gain", "inf" },
                       RefusedValueCase { "MinusInfinity", "gain", "-inf" }, RefusedValueCase { "BeyondDouble", "gain", "1e309" },
                       RefusedValueCase { "ChoiceOfIntMax", "mode", "2147483647" }, RefusedValueCase { "ChoiceBelowTheChoices", "mode", "-5" },
                       RefusedValueCase { "TextOfAMegabyte", "label", juce::String::repeatedString ("x", 1024 * 1024) }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (XmlState, AListWithARefusedEntryIsKeptWhole)
{
    ParameterDefPtr times = ParameterTypes::floatListType().createParameter ("times");
    times->getValueList()->addDouble (0.0);
    times->getValueList()->addDouble (1.0);
    engine->addParameter (times.get());

    // The refused entry does not make the restore fail. Refusal works per parameter: "times" keeps
    // its own two entries, while "steps" goes from two entries to the single 5.
    EXPECT_EQ (serializer->restoreFromString ("<state><c prefix=\"engine\"><p name=\"times\"><v>0</v><v>NaN</v><v>1</v></p>"
                                              "<p name=\"steps\"><v>5</v></p></c></state>"),
               0);

    ASSERT_EQ (times->getValueList()->size(), 2);
    EXPECT_EQ (times->getValueList()->get (1)->getAsDouble(), 1.0);
    ASSERT_EQ (steps->getValueList()->size(), 1) << "a valid list beside it is replaced";
    EXPECT_EQ (steps->getValueList()->get (0)->getAsInt(), 5);
}

TEST_F (XmlState, ADocumentThatIsNoStateIsRefusedWhole)
{
    const CountingLogger log;
    // The first document is well-formed but has the wrong root element. The second declares an
    // entity that refers to itself, so expanding it would never come to an end. Each is refused
    // with 1 and one line in the log.
    for (const char* document : { "<other><c prefix=\"engine\"><p name=\"gain\" value=\"0.25\"/></c></other>",
                                  "<!DOCTYPE state [<!ENTITY e \"&e;\">]><state><c prefix=\"engine\"><p name=\"gain\" value=\"&e;\"/></c></state>" })
        EXPECT_EQ (serializer->restoreFromString (document), 1) << document;

    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (log.lines.size(), 2);
}

// The bytes F2 C0 begin a four-byte sequence that ends after two: a walk that trusts the lead
// byte reads past the end of the text.
TEST_F (XmlState, APathThatIsNotUtf8FindsNoParameter)
{
    juce::ReferenceCountedArray<Controllable> controllables;
    controllables.add (engine.get());
    const hrbControllableToolbox::ParameterPathIndex index (controllables, juce::StringArray ("engine"));
    // The intact path is looked up first, which proves that the later misses are due to the two
    // extra bytes and not to the set-up.
    ASSERT_EQ (index.find ("engine.gain"), gain.get());

    const juce::String broken (juce::CharPointer_UTF8 ("engine.gain\xf2\xc0"));
    // Makes sure that the string class has kept the broken bytes as they are; a repaired text
    // would test nothing.
    ASSERT_FALSE (hrbControllableLib::isValidUtf8 (broken.toRawUTF8(), std::strlen (broken.toRawUTF8())));
    EXPECT_EQ (index.find (broken), nullptr);
    // Splitting the path at its dot leaves the broken bytes in the name, so the lookup by prefix
    // and name meets them as well.
    EXPECT_EQ (index.find ("engine", broken.fromFirstOccurrenceOf (".", false, false)), nullptr);
}

TEST_F (XmlState, DoublesAreWrittenWithAPointInAnyLocale)
{
    // A null result means that the locale is unavailable and nothing was changed. With it active,
    // C functions such as printf would write 1234,5.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the German locale is not installed";

    gain->getValue()->setFromDouble (1234.5);
    const auto text = serializer->getStateText();
    // The locale belongs to the whole process, so it is set back as soon as the text is taken.
    std::setlocale (LC_ALL, "C");
    EXPECT_TRUE (text.contains ("value=\"1234.5\""));
}

/** Numbers of every magnitude: halfway cases of the tenth digit, carries into a new leading
    digit, the bounds between fixed and exponent notation, and seeded random ones, both decimal
    fractions (as the player's values are) and arbitrary bit patterns. */
std::vector<double> numbersToWrite()
{
    // Some of the edges: 1234567890.5 and 1234567891.5 lie exactly between two numbers of ten
    // digits, 9999999999.5 carries over into 1e+10, and 9.99999999949 stays just below such a
    // carry. The smallest and the largest double are here too.
    std::vector<double> numbers { 0.0, -0.0, 1.0, -0.25, 1.0 / 3.0, 2.0 / 3.0, 1234567890.5, 1234567891.5, 9999999999.5, 9.9999999995,
                                  9.99999999949, 0.0001, 0.00001, 0.000099999999995, 1.0e10, 1.0e10 - 1.0, 123456789012.0, 1.0e-300,
                                  5.0e-324, 1.7976931348623157e308, 0.3 + 1.0 / 360.0, 20000.0 * (0.3 + 71.0 / 360.0) };
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    juce::Random random (69);

    for (int i = 0; i < 20000; ++i)
    {
        numbers.push_back (random.nextInt (2000001) / std::pow (10.0, random.nextInt (14)) - 1000.0 * (i % 2));
        // Covers both signs, with scales from 1e-20 to 1e19.
        numbers.push_back ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (40) - 20));

        const auto bits = random.nextInt64();
        double pattern = 0.0;
        // Copying the bytes is the defined way to read an integer's bits as a double.
        std::memcpy (&pattern, &bits, sizeof (pattern));

        // Random bits can also form NaN or an infinity, which have no digits to compare.
        if (std::isfinite (pattern))
            numbers.push_back (pattern);
    }

    return numbers;
}

TEST (StateNumberTexts, AreTheValuesRoundedToTenSignificantDigits)
{
    auto parameter = ParameterTypes::floatType().createParameter ("number");
    const juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer (new XmlStateSerializer());
    int differing = 0;

    for (const auto number : numbersToWrite())
    {
        parameter->getValue()->setFromDouble (number);
        // The value is read back, so both texts start from what the parameter really holds.
        const auto held = parameter->getValue()->getAsDouble();
        std::array<char, 32> exact {};
        // The reference has ten significant digits, picks fixed or exponent notation by size and
        // does not depend on the locale. The longest result, such as -1.234567891e-308, has 17
        // characters. No terminator is written, so the end pointer is needed to build the string.
        auto* end = std::to_chars (exact.data(), exact.data() + exact.size(), held, std::chars_format::general, 10).ptr;
        const auto written = serializer->valueToText (*parameter->getValue()).toStdString();

        // The count goes up for each difference, but only the first is printed, so a general fault
        // does not produce thousands of messages.
        if (written != std::string (exact.data(), end) && differing++ == 0)
            ADD_FAILURE() << "the first difference: " << written << " for " << std::string (exact.data(), end);
    }

    EXPECT_EQ (differing, 0);
}

/** A text that a name, a prefix, a value and a list entry take in turn. Line breaks inside
    element text are written as they are, so the parser hands list entries back normalised. */
struct HostileText
{
    const char* label;
    const char* utf8;
    bool entriesComeBack;
};

// The "e" after the sharp s is written as \x65, because a plain e would be read as one more digit
// of the hex escape before it.
const HostileText hostileTexts[] = {
    { "plain", "loop0.gain", true },
    { "markup", "a<b>&\"c'd", true },
    { "lineBreaks", "one\ntwo\rthree", false },
    { "controls", "tab\there\x01", true },
    { "nonAscii", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x9c\x93 \xf0\x9f\x8e\xb5", true },
    { "punctuation", "{x}|~\\/*%$#@!?=+;:,()[]^`", true },
    { "empty", "", true },
};

class SingleLineState : public ::testing::TestWithParam<HostileText>
{
};

TEST_P (SingleLineState, IsTheTextJuceWritesOfTheDocumentAndRestoresTheSameValues)
{
    const auto text = juce::String::fromUTF8 (GetParam().utf8);
    juce::ReferenceCountedObjectPtr<BasicControllable> engine (new BasicControllable()), empty (new BasicControllable()),
        loose (new BasicControllable());
    // The fixed start keeps the name from being empty when the text is.
    auto named = ParameterTypes::stringType().createParameter ("name " + text);
    auto valued = ParameterTypes::stringType().createParameter ("valued");
    auto listed = ParameterTypes::stringListType().createParameter ("listed");
    auto numbers = ParameterTypes::floatListType().createParameter ("numbers");
    auto undefined = ParameterTypes::intType().createParameter ("undefined");
    auto excluded = ParameterTypes::boolType().createParameter ("excluded");
    named->getValue()->setFromString ("x");
    valued->getValue()->setFromString (text);
    listed->getValueList()->addString (text);
    listed->getValueList()->addString ("second " + text);
    // The two numbers bring in a rounded fraction and exponent notation.
    numbers->getValueList()->addDouble (-1.0 / 3.0);
    numbers->getValueList()->addDouble (1e-12);
    undefined->getValue()->setUndefined();
    for (auto* parameter : { named.get(), valued.get(), listed.get(), numbers.get(), undefined.get() })
        engine->addParameter (parameter);
    engine->addParameter (excluded.get(), true);
    loose->addParameter (ParameterTypes::boolType().createParameter ("flag").get());

    juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer (new XmlStateSerializer());
    serializer->addControllable (*engine, "engine " + text);
    // A controllable without parameters must come out the same from both writers.
    serializer->addControllable (*empty, "empty");
    serializer->addControllable (*loose, "");

    juce::MemoryOutputStream written;
    serializer->writeSingleLine (written);
    // JUCE's own text of the same document is the reference, so escaping, spacing and empty
    // elements must match to the character.
    const auto expected = serializer->createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    EXPECT_EQ (written.toUTF8(), expected);

    valued->getValue()->setFromString ("changed");
    listed->getValueList()->clear();
    // One entry is put back because a restore leaves an empty list empty; after only the clear,
    // the two saved entries would not return.
    listed->getValueList()->addString ("changed");
    ASSERT_EQ (serializer->restoreFromString (written.toUTF8()), 0);
    EXPECT_EQ (valued->getValue()->getAsString(), text);
    ASSERT_EQ (listed->getValueList()->size(), 2);
    // The number of entries holds for all texts, but their content is only compared where line
    // breaks do not alter it. The value has been checked above in each case, since it travels in
    // an attribute.
    if (! GetParam().entriesComeBack)
        return;
    EXPECT_EQ (listed->getValueList()->get (0)->getAsString(), text);
    EXPECT_EQ (listed->getValueList()->get (1)->getAsString(), "second " + text);
}

INSTANTIATE_TEST_SUITE_P (XmlState, SingleLineState, ::testing::ValuesIn (hostileTexts),
                          [] (const auto& hostile) { return std::string (hostile.param.label); });

TEST (XmlStateSingleLine, WithoutControllablesIsAnEmptyState)
{
    juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer (new XmlStateSerializer());
    juce::MemoryOutputStream written;
    serializer->writeSingleLine (written);
    // Without controllables the root closes itself, and one blank stands where the longer form has
    // line breaks.
    EXPECT_EQ (written.toUTF8(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state/>");
}
} // namespace
