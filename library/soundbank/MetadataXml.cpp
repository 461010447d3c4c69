/*
 * Hands metadata text to SafeXml with the size bound cast to the size_t it takes.
 */
#include "library/soundbank/MetadataXml.h"

#include "library/LibraryLimits.h"

namespace MetadataXml
{
hrbControllableLib::SafeXml parse (const juce::String& text)
{
    return hrbControllableLib::SafeXml::parse (text, { static_cast<size_t> (LibraryLimits::maxMetadataBytes), LibraryLimits::maxMetadataDepth });
}
} // namespace MetadataXml
