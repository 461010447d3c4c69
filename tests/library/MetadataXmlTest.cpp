/*
 * Feeds literal documents to MetadataXml::parse and checks the three parts of its result: outcome,
 * message and element. Accepted documents are parsed a second time with juce::XmlDocument, and the
 * two trees must match. Rejected ones must give the right kind of failure, a message with a known
 * start and no element. The nesting limit is tested from both sides, with the deepest allowed
 * document and with one level more.
 */
#include "library/soundbank/MetadataXml.h"
#include "library/LibraryLimits.h"

#include <gtest/gtest.h>

namespace
{
// Puts depth elements around a single text: nested (2) gives <a><a>x</a></a>.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + "x" + juce::String::repeatedString ("</a>", depth);
}

//==============================================================================
// Documents a property list may be: the reader builds the same tree as a general XML parser.
class MetadataXmlAccepts : public ::testing::TestWithParam<const char*>
{
};

TEST_P (MetadataXmlAccepts, TheTreeAGeneralParserBuilds)
{
    const auto text = juce::String::fromUTF8 (GetParam());
    const auto xml = MetadataXml::parse (text);
    // The message is printed on failure because it tells why a document was turned down; stopping
    // here also keeps a null element from being used below.
    ASSERT_EQ (xml.outcome, MetadataXml::Outcome::parsed) << xml.message;

    const auto expected = juce::XmlDocument::parse (text);
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (xml.element, nullptr);
    // The false argument makes the order of attributes count, so the reader has to keep them in
    // document order.
    EXPECT_TRUE (xml.element->isEquivalentTo (expected.get(), false))
        << xml.element->toString() << "\nexpected\n"
        << expected->toString();
}

// Between them the documents cover a document type without an internal subset, predefined
// entities, character references (&#65; is A, &#x42; is B), comments that split a text, processing
// instructions, both quote styles and text of white space alone. Inside the CDATA section &amp; is
// plain text and must stay five characters long.
INSTANTIATE_TEST_SUITE_P (
    Documents, MetadataXmlAccepts,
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
        "<plist><string>\xc3\xa4\xe6\x97\xa5</string><empty></empty><ws>   </ws></plist>"));

//==============================================================================
struct RejectCase
{
    const char* name;
    juce::String text;
    MetadataXml::Outcome outcome;
    // Just the start is compared, so a message may go on with further detail without breaking its
    // case.
    const char* messageStart;
};

class MetadataXmlRejects : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P (MetadataXmlRejects, WithAMessageAndNoElement)
{
    const auto xml = MetadataXml::parse (GetParam().text);

    EXPECT_EQ (xml.outcome, GetParam().outcome);
    EXPECT_TRUE (xml.message.startsWith (GetParam().messageStart)) << xml.message;
    EXPECT_EQ (xml.element, nullptr);
}

using Outcome = MetadataXml::Outcome;
// The two depth cases below spell the limit as 64 in their expected messages. That text does not
// follow the constant, so both have to change together.
const auto deepest = LibraryLimits::maxMetadataDepth;

// The cases keep two failures apart: malformed stands for broken syntax, such as crossed tags or a
// reference to character 0, and refused for constructs the reader declines, such as internal
// subsets, entities beyond the predefined ones and too many levels. An empty internal subset is
// refused as well, though it declares nothing.
INSTANTIATE_TEST_SUITE_P (
    Documents, MetadataXmlRejects,
    ::testing::Values (
        RejectCase { "Empty", "", Outcome::malformed, "no document element" },
        RejectCase { "OnlyText", "plist", Outcome::malformed, "no document element" },
        RejectCase { "Unclosed", "<plist><dict>", Outcome::malformed, "unclosed element <dict>" },
        RejectCase { "CrossedTags", "<plist><dict></plist></dict>", Outcome::malformed, "</plist> does not close <dict>" },
        RejectCase { "TwoRoots", "<plist/><plist/>", Outcome::malformed, "text after the document element" },
        RejectCase { "UnterminatedComment", "<plist><!-- x</plist>", Outcome::malformed, "unterminated comment" },
        RejectCase { "UnterminatedCdata", "<plist><![CDATA[x</plist>", Outcome::malformed, "unterminated CDATA section" },
        RejectCase { "NulCharacter", "<plist>&#0;</plist>", Outcome::malformed, "invalid character reference" },
        RejectCase { "Surrogate", "<plist>&#xd800;</plist>", Outcome::malformed, "invalid character reference" },
        RejectCase { "BeyondUnicode", "<plist>&#x110000;</plist>", Outcome::malformed, "invalid character reference" },
        RejectCase { "UnquotedAttribute", "<plist a=1/>", Outcome::malformed, "unquoted attribute value" },
        RejectCase { "RepeatedAttribute", "<plist a='1' a='2'/>", Outcome::malformed, "repeated attribute a" },
        RejectCase { "InternalSubset", "<!DOCTYPE plist [<!ENTITY a \"x&a;\">]><plist>&a;</plist>", Outcome::refused,
                     "a document type with an internal subset" },
        RejectCase { "EmptyInternalSubset", "<!DOCTYPE plist []><plist/>", Outcome::refused, "a document type with an internal subset" },
        RejectCase { "UndeclaredEntity", "<plist>&a;</plist>", Outcome::refused, "the entity reference &a;" },
        RejectCase { "EntityInAttribute", "<plist a='&a;'/>", Outcome::refused, "the entity reference &a;" },
        RejectCase { "DeclarationInContent", "<plist><!ENTITY a \"x\"></plist>", Outcome::refused, "a declaration inside an element" },
        RejectCase { "DocumentTypeAfterRoot", "<plist/><!DOCTYPE plist>", Outcome::refused, "a declaration after the document element" },
        RejectCase { "EntityBeforeRoot", "<!ENTITY a \"x\"><plist/>", Outcome::refused, "a declaration other than the document type" },
        RejectCase { "OneLevelTooDeep", nested (deepest + 1), Outcome::refused, "elements nested more than 64 levels deep" },
        RejectCase { "ThirtyThousandLevels", nested (30000), Outcome::refused, "elements nested more than 64 levels deep" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Counterpart of the OneLevelTooDeep case: exactly the limit must still be read, with no level
// lost.
TEST (MetadataXml, TheDeepestAllowedNestingIsRead)
{
    const auto xml = MetadataXml::parse (nested (deepest));
    ASSERT_EQ (xml.outcome, MetadataXml::Outcome::parsed) << xml.message;

    int depth = 0;
    // JUCE holds text in an element of its own, so the walk has to stop at the text element or it
    // would count one level too many. For nested (2) it counts two <a> elements and stops at x.
    for (auto* element = xml.element.get(); element != nullptr && ! element->isTextElement(); element = element->getFirstChildElement())
        ++depth;
    EXPECT_EQ (depth, deepest);
    EXPECT_EQ (xml.element->getAllSubText(), "x");
}
} // namespace
