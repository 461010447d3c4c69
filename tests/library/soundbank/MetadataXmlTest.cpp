/*
 * Checks which outcome MetadataXml::parse gives for an entity that refers to itself, for very deep
 * nesting and for texts just under or well over LibraryLimits::maxMetadataBytes. Two helpers build
 * the long texts, the case table pairs each text with its outcome, and one parameterised test
 * hands them to the parser as UTF-8.
 */
#include "library/soundbank/MetadataXml.h"
#include "library/LibraryLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string plistOfSiblings (const std::string& sibling)
{
    std::string text = "<plist><dict>";
    // The 16 bytes held back cover the 15 of the closing tags, so the finished text ends at least
    // two bytes below the bound, whatever the sibling's length.
    while (text.size() + sibling.size() + 16 < LibraryLimits::maxMetadataBytes)
        text += sibling;
    return text + "</dict></plist>";
}

// The tags are never closed. At three bytes a level, 30000 levels take only 90000 bytes.
std::string nestedOpenTags (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    return text;
}

// Hostile "Info.plist" texts within the metadata's bounds: refused, or read when they are
// only large, each at once.
struct HostileMetadataCase
{
    const char* name;
    std::string text;
    MetadataXml::Outcome outcome;
};

class HostileMetadata : public ::testing::TestWithParam<HostileMetadataCase>
{
};

TEST_P (HostileMetadata, IsRefusedOrReadAtOnce)
{
    const auto xml = MetadataXml::parse (juce::String::fromUTF8 (GetParam().text.data(), static_cast<int> (GetParam().text.size())));
    EXPECT_EQ (xml.outcome, GetParam().outcome) << xml.message;
    // An element must come back exactly when the outcome is parsed; a refusal leaves the pointer
    // null.
    EXPECT_EQ (xml.element == nullptr, GetParam().outcome != MetadataXml::Outcome::parsed);
}

INSTANTIATE_TEST_SUITE_P (
    Texts, HostileMetadata,
    ::testing::Values (HostileMetadataCase { "SelfReferencingEntity", "<!DOCTYPE plist [<!ENTITY a \"&a;\">]><plist>&a;</plist>", MetadataXml::Outcome::refused },
                       HostileMetadataCase { "ThirtyThousandLevels", nestedOpenTags (30000),
                                             MetadataXml::Outcome::refused },
                       HostileMetadataCase { "SiblingsOfAMegabyte", plistOfSiblings ("<true/>"), MetadataXml::Outcome::parsed },
                       HostileMetadataCase { "KeysOfAMegabyte", plistOfSiblings ("<key>k</key><string>v</string>"), MetadataXml::Outcome::parsed },
                       HostileMetadataCase { "LargerThanTheBound", plistOfSiblings ("<true/>") + std::string (LibraryLimits::maxMetadataBytes, ' '),
                                             MetadataXml::Outcome::refused }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
