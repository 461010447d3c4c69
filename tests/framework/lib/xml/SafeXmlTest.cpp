/*
 * Drives the XML reader and the UTF-8 check from tables of documents. Accepted documents must
 * yield the tree that juce::XmlDocument builds from the same text, while rejected ones must give
 * the listed outcome, a message with the listed start and a null element. Single tests cover the
 * deepest allowed nesting and reading from a file. The last suite parses each shape at two sizes
 * and compares the times. The anonymous-namespace helpers build the larger documents, and the
 * tests share one set of limits, so most document builders are sized to trip one limit at a time.
 */
#include "framework/lib/xml/SafeXml.h"
#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/xml/Utf8Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>

namespace
{
using hrbControllableLib::SafeXml;
using Outcome = SafeXml::Outcome;

// The reject table spells this number out in its expected messages ("more than 64 levels deep"),
// and the byte bound below appears there as 2097152, so a change to either must be made in both
// places.
constexpr int deepest = 64;
constexpr SafeXml::Limits testLimits { 2 * 1024 * 1024, deepest };

// Hands over pointer and length instead of a juce::String, so that broken UTF-8 and embedded zero
// bytes reach the reader unchanged.
SafeXml parseBytes (const std::string& bytes) { return SafeXml::parse (bytes.data(), bytes.size(), testLimits); }

// nested (2) gives "<a><a>x</a></a>": depth counts elements, and the text inside the innermost one
// adds no level.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + "x" + juce::String::repeatedString ("</a>", depth);
}

//==============================================================================
// Documents the product writes or reads: the reader builds the same tree as a general XML parser.
class SafeXmlAccepts : public ::testing::TestWithParam<const char*>
{
};

TEST_P (SafeXmlAccepts, TheTreeAGeneralParserBuilds)
{
    // The literals hold raw UTF-8 bytes, which fromUTF8 decodes; the plain const char* constructor
    // of juce::String is meant for ASCII.
    const auto text = juce::String::fromUTF8 (GetParam());
    const auto xml = SafeXml::parse (text, testLimits);
    ASSERT_EQ (xml.outcome, Outcome::parsed) << xml.message;

    const auto expected = juce::XmlDocument::parse (text);
    // ASSERT instead of EXPECT, because the comparison below dereferences both trees.
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (xml.element, nullptr);
    // Passing false makes the order of attributes count as well as their names and values.
    EXPECT_TRUE (xml.element->isEquivalentTo (expected.get(), false))
        << xml.element->toString() << "\nexpected\n"
        << expected->toString();
}

// Between them the documents hold a document type without an internal subset, CRLF line ends,
// comments and CDATA in the middle of text, named, decimal and hexadecimal references, both quote
// styles, multi-byte characters, an element holding only spaces, and text mixed with elements.
// What the tree should look like is not written down here; the general parser supplies it, so a
// new document needs only its text.
INSTANTIATE_TEST_SUITE_P (
    Documents, SafeXmlAccepts,
    ::testing::Values (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\r\n<dict>\n\t<key>title</key>\n\t<string>Deep House</string>\n"
        "\t<!-- the serial -->\n\t<key>serial</key><string>1001-AB</string>\n\t<key>randomEnabled</key><true/>\n"
        "</dict>\n</plist>\n",
        "<plist><dict><key>title</key><string>A &amp; B &lt;&gt; &quot;q&quot; &apos;s&apos; &#65;&#x42;&#x65e5;</string></dict></plist>",
        "<plist><dict><key>t</key><string>one<!-- gone -->two\r\nthree</string></dict></plist>",
        "<plist><dict><key>t</key><string>a<![CDATA[<b>&amp;]]>c</string></dict></plist>",
        "<plist a='1' b = \"x&amp;y\"><dict/><?pi data?></plist><!-- after -->",
        "<plist><string>\xc3\xa4\xe6\x97\xa5\xf0\x9f\x8e\xb5</string><empty></empty><ws>   </ws></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state><c prefix=\"engine\"><p name=\"a.b\" value=\"0.5\"/>"
        "<p name=\"l\"><v>0</v><v>0.25</v>text<v>1</v></p></c></state>"));

//==============================================================================
struct SafeXmlRejectCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    // A std::string keeps its own length, which the case with a zero byte in the middle needs.
    std::string bytes;
    Outcome outcome;
    // Only the start is compared, so a message may carry further detail after it.
    const char* messageStart;
};

class SafeXmlRejects : public ::testing::TestWithParam<SafeXmlRejectCase>
{
};

TEST_P (SafeXmlRejects, WithAMessageAndNoElement)
{
    const auto xml = parseBytes (GetParam().bytes);

    EXPECT_EQ (xml.outcome, GetParam().outcome);
    EXPECT_TRUE (xml.message.startsWith (GetParam().messageStart)) << xml.message;
    EXPECT_EQ (xml.element, nullptr);
}

// manyAttributes (2) gives "<a a0='1' a1='1'/>". The numbered names differ, so the count is what
// fails and not the check for a repeated attribute.
std::string manyAttributes (int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "='1'";
    return text + "/>";
}

// Puts one new name on each child, as in "<a><b n0='1'/><b n1='1'/></a>" for 2, so the limit on
// different names in a document is reached while no element comes near the limit on its own
// attributes.
std::string manyAttributeNames (int count)
{
    std::string text = "<a>";
    for (int i = 0; i < count; ++i)
        text += "<b n" + std::to_string (i) + "='1'/>";
    return text + "</a>";
}

// Malformed marks broken syntax; refused marks a construct or size the reader does not take, such
// as an internal subset, even an empty one, or an entity other than the predefined ones. Thirty
// thousand levels make 210001 bytes, well under the byte bound, so depth is what refuses them. The
// zero-byte case passes its length of 10, since a plain literal would end at the zero. The
// oversized one has 3 + 2097152 + 4 = 2097159 bytes, the figure in its message.
INSTANTIATE_TEST_SUITE_P (
    Documents, SafeXmlRejects,
    ::testing::Values (
        SafeXmlRejectCase { "Empty", "", Outcome::malformed, "no document element" },
        SafeXmlRejectCase { "OnlyText", "plist", Outcome::malformed, "no document element" },
        SafeXmlRejectCase { "Unclosed", "<plist><dict>", Outcome::malformed, "unclosed element <dict>" },
        SafeXmlRejectCase { "Truncated", "<state><c prefix=\"engine\"><p name=\"x\" val", Outcome::malformed, "bad attribute in <p>" },
        SafeXmlRejectCase { "CrossedTags", "<plist><dict></plist></dict>", Outcome::malformed, "</plist> does not close <dict>" },
        SafeXmlRejectCase { "TwoRoots", "<plist/><plist/>", Outcome::malformed, "text after the document element" },
        SafeXmlRejectCase { "UnterminatedComment", "<plist><!-- x</plist>", Outcome::malformed, "unterminated comment" },
        SafeXmlRejectCase { "UnterminatedCdata", "<plist><![CDATA[x</plist>", Outcome::malformed, "unterminated CDATA section" },
        SafeXmlRejectCase { "UnterminatedReference", "<plist>&amp</plist>", Outcome::malformed, "unterminated character reference" },
        SafeXmlRejectCase { "NulCharacter", "<plist>&#0;</plist>", Outcome::malformed, "invalid character reference" },
        SafeXmlRejectCase { "Surrogate", "<plist>&#xd800;</plist>", Outcome::malformed, "invalid character reference" },
        SafeXmlRejectCase { "BeyondUnicode", "<plist>&#x110000;</plist>", Outcome::malformed, "invalid character reference" },
        SafeXmlRejectCase { "UnquotedAttribute", "<plist a=1/>", Outcome::malformed, "unquoted attribute value" },
        SafeXmlRejectCase { "RepeatedAttribute", "<plist a='1' a='2'/>", Outcome::malformed, "repeated attribute a" },
        SafeXmlRejectCase { "InternalSubset", "<!DOCTYPE plist [<!ENTITY a \"x&a;\">]><plist>&a;</plist>", Outcome::refused,
                            "a document type with an internal subset" },
        SafeXmlRejectCase { "EmptyInternalSubset", "<!DOCTYPE plist []><plist/>", Outcome::refused, "a document type with an internal subset" },
        SafeXmlRejectCase { "UndeclaredEntity", "<plist>&a;</plist>", Outcome::refused, "the entity reference &a;" },
        SafeXmlRejectCase { "EntityInAttribute", "<plist a='&a;'/>", Outcome::refused, "the entity reference &a;" },
        SafeXmlRejectCase { "DeclarationInContent", "<plist><!ENTITY a \"x\"></plist>", Outcome::refused, "a declaration inside an element" },
        SafeXmlRejectCase { "DocumentTypeAfterRoot", "<plist/><!DOCTYPE plist>", Outcome::refused, "a declaration after the document element" },
        SafeXmlRejectCase { "EntityBeforeRoot", "<!ENTITY a \"x\"><plist/>", Outcome::refused, "a declaration other than the document type" },
        SafeXmlRejectCase { "OneLevelTooDeep", nested (deepest + 1).toStdString(), Outcome::refused, "elements nested more than 64 levels deep" },
        SafeXmlRejectCase { "ThirtyThousandLevels", nested (30000).toStdString(), Outcome::refused, "elements nested more than 64 levels deep" },
        SafeXmlRejectCase { "TooManyAttributes", manyAttributes (hrbControllableLib::limits::maxXmlAttributesPerElement + 1), Outcome::refused,
                            "more than 64 attributes in <a>" },
        SafeXmlRejectCase { "TooManyAttributeNames", manyAttributeNames (hrbControllableLib::limits::maxXmlAttributeNames + 1), Outcome::refused,
                            "more than 256 different attribute names" },
        SafeXmlRejectCase { "TruncatedSequenceInAName", "<state><c><p name=\"engine.x\xf2\xc0\"/></c></state>", Outcome::refused,
                            "text that is not valid UTF-8" },
        SafeXmlRejectCase { "TruncatedSequenceAtTheEnd", "<state/>\xf2", Outcome::refused, "text that is not valid UTF-8" },
        SafeXmlRejectCase { "ZeroByte", std::string ("<a>x\0y</a>", 10), Outcome::refused, "a zero byte in the text" },
        SafeXmlRejectCase { "LargerThanTheBound", "<a>" + std::string (testLimits.maxBytes, 'x') + "</a>", Outcome::refused,
                            "a document of 2097159 bytes, more than 2097152" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Together with the OneLevelTooDeep case this pins the limit from both sides: 64 levels are read,
// 65 are refused.
TEST (SafeXml, TheDeepestAllowedNestingIsRead)
{
    const auto xml = SafeXml::parse (nested (deepest), testLimits);
    ASSERT_EQ (xml.outcome, Outcome::parsed) << xml.message;

    int depth = 0;
    // The innermost element's first child is the text "x", itself a node in JUCE's tree; without
    // the text check the count would come to 65.
    for (auto* element = xml.element.get(); element != nullptr && ! element->isTextElement(); element = element->getFirstChildElement())
        ++depth;
    EXPECT_EQ (depth, deepest);
    EXPECT_EQ (xml.element->getAllSubText(), "x");
}

TEST (SafeXml, AFileIsReadFromItsBytesAndOnlyARegularOne)
{
    const auto folder = juce::File::createTempFile ("safexml");
    // createTempFile only picks an unused name, so the folder still has to be made.
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("state.xml");
    const char bytes[] = "<state><c><p name=\"\xc3\xa4\" value=\"1\"/></c></state>";
    // The array ends in the literal's terminating zero; leaving it out matters because the reader
    // refuses a zero byte.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    const auto read = SafeXml::parseFile (file, testLimits);
    ASSERT_EQ (read.outcome, Outcome::parsed) << read.message;
    EXPECT_EQ (read.element->getChildElement (0)->getChildElement (0)->getStringAttribute ("name"), juce::String::fromUTF8 ("\xc3\xa4"));

    // A folder and a missing file come back as refused, not malformed, as does the 46-byte file
    // under a bound of 10 bytes.
    EXPECT_EQ (SafeXml::parseFile (folder, testLimits).outcome, Outcome::refused);
    EXPECT_EQ (SafeXml::parseFile (folder.getChildFile ("missing.xml"), testLimits).outcome, Outcome::refused);
    EXPECT_EQ (SafeXml::parseFile (file, { 10, deepest }).outcome, Outcome::refused);
    folder.deleteRecursively();
}

//==============================================================================
// Well-formed UTF-8 as Unicode's table of byte sequences defines it.
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8Validation, FollowsTheTableOfWellFormedSequences)
{
    EXPECT_EQ (hrbControllableLib::isValidUtf8 (GetParam().bytes.data(), GetParam().bytes.size()), GetParam().valid);
}

// Several cases differ from a valid one only in a later byte: f4 8f is accepted where f4 90 is
// not, so checking lead bytes and counting continuation bytes is not enough. The overlong and
// surrogate cases also have the right number of continuation bytes and must still fail.
INSTANTIATE_TEST_SUITE_P (
    Sequences, Utf8Validation,
    ::testing::Values (Utf8Case { "Ascii", "plain", true }, Utf8Case { "TwoBytes", "\xc3\xa4", true },
                       Utf8Case { "ThreeBytes", "\xe6\x97\xa5", true }, Utf8Case { "FourBytes", "\xf0\x9f\x8e\xb5", true },
                       Utf8Case { "LastCodePoint", "\xf4\x8f\xbf\xbf", true }, Utf8Case { "BeyondTheLast", "\xf4\x90\x80\x80", false },
                       Utf8Case { "TruncatedFour", "\xf2\xc0", false }, Utf8Case { "TruncatedAtTheEnd", "ab\xe6\x97", false },
                       Utf8Case { "StrayContinuation", "\x80", false }, Utf8Case { "OverlongTwo", "\xc0\xaf", false },
                       Utf8Case { "OverlongThree", "\xe0\x80\xaf", false }, Utf8Case { "OverlongFour", "\xf0\x80\x80\xaf", false },
                       Utf8Case { "Surrogate", "\xed\xa0\x80", false }, Utf8Case { "LeadF5", "\xf5\x80\x80\x80", false },
                       Utf8Case { "BadSecondContinuation", "\xe6\x97\x41", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Documents of a megabyte in the shapes that make a careless reader quadratic. Each is read (or
// refused) in time that grows linearly with its size: a megabyte takes about eight times as long
// as an eighth of it, where a reader that walks its lists again and again takes sixty-four times
// as long. The ratio, not a time, is checked, so that a slow machine or a sanitizer cannot fail it.
struct LinearShape
{
    const char* name;
    // Called with two sizes, so the shape must stay the same and only the number of repetitions
    // may change.
    std::function<std::string (size_t)> make; // a document of about the given size
    Outcome outcome;
};

class SafeXmlLinear : public ::testing::TestWithParam<LinearShape>
{
};

// Adds items until the text with its tail reaches the size, so the result overshoots by less than
// one item. With "<a>", "<b/>", "</a>" and 20, four items are added and 23 bytes come out. An item
// must never be empty, or the loop would not end.
std::string repeatedUpTo (const std::string& head, const std::function<std::string (int)>& item, const std::string& tail, size_t size)
{
    std::string text = head;
    for (int i = 0; text.size() + tail.size() < size; ++i)
        text += item (i);
    return text + tail;
}

// Half of the byte bound in testLimits, so the few bytes a shape adds on top cannot get it refused
// for its size.
constexpr size_t megabyte = 1024 * 1024;

/** The shortest of three parses, in seconds. */
double fastestParse (const std::string& text)
{
    double fastest = std::numeric_limits<double>::max();
    // Interruptions by other work can only lengthen a run, so the minimum is the steadiest
    // measure.
    for (int run = 0; run < 3; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        parseBytes (text);
        fastest = std::min (fastest, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

TEST_P (SafeXmlLinear, AMegabyteOfAnyShapeTakesAtMostLinearlyLonger)
{
    const auto whole = GetParam().make (megabyte);
    const auto eighth = GetParam().make (megabyte / 8);
    // Checks the outcome apart from the timing, since a document turned away early for another
    // reason would look fast and prove nothing.
    const auto xml = parseBytes (whole);
    EXPECT_EQ (xml.outcome, GetParam().outcome) << xml.message;

    // A floor of five milliseconds under the eighth's time keeps a document read in a millisecond
    // or two from dividing by next to nothing (under AddressSanitizer a megabyte of unterminated
    // comments took 48 ms, its eighth 1.4 ms, out of the cache's favour); a quadratic reader
    // still fails, taking seconds for the megabyte.
    const double wholeSeconds = fastestParse (whole);
    // With the times quoted above, 48 / 1.4 is about 34 and would fail, while 48 / 5 is 9.6 and
    // passes.
    const double eighthSeconds = std::max (fastestParse (eighth), 5.0e-3);
    // The bound of 24 lies between the 8 of linear growth and the 64 of quadratic growth, three
    // times the first to leave room for noise.
    EXPECT_LT (wholeSeconds / eighthSeconds, 24.0) << wholeSeconds << " s against " << eighthSeconds << " s";
}

// The shapes that fail are timed too, because giving up must not cost more than reading. The
// single element with many attributes is refused for passing the limit per element. In the last
// shape the first "<!--" is never closed, so the empty tail leaves the rest of the document inside
// it.
INSTANTIATE_TEST_SUITE_P (
    Shapes, SafeXmlLinear,
    ::testing::Values (
        LinearShape { "Siblings", [] (size_t size) { return repeatedUpTo (
                                                         "<a>", [] (int) { return std::string ("<b/>"); }, "</a>", size); }, Outcome::parsed },
        LinearShape { "Keys", [] (size_t size) { return repeatedUpTo (
                                                     "<plist><dict>", [] (int i) { return "<key>k" + std::to_string (i) + "</key><string>v</string>"; }, "</dict></plist>", size); }, Outcome::parsed },
        LinearShape { "AttributesOnOneElement", [] (size_t size) { return repeatedUpTo (
                                                                       "<a", [] (int i) { return " a" + std::to_string (i) + "='1'"; }, "/>", size); }, Outcome::refused },
        LinearShape { "TextAndElementsAlternating", [] (size_t size) { return repeatedUpTo (
                                                                           "<a>", [] (int) { return std::string ("t<b/>"); }, "</a>", size); }, Outcome::parsed },
        LinearShape { "AmpersandsWithoutSemicolons", [] (size_t size) { return "<a>" + std::string (size, '&') + "</a>"; }, Outcome::malformed },
        LinearShape { "UnterminatedComments", [] (size_t size) { return repeatedUpTo (
                                                                     "<a>", [] (int) { return std::string ("<!--"); }, "", size); }, Outcome::malformed }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
