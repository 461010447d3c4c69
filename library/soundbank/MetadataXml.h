#pragma once

#include "framework/lib/xml/SafeXml.h"

/** Reads the XML of a soundbank's "Info.plist" with the framework's safe reader, within the
    metadata's bounds (LibraryLimits::maxMetadataBytes, LibraryLimits::maxMetadataDepth). */
namespace MetadataXml
{
using Outcome = hrbControllableLib::SafeXml::Outcome;

hrbControllableLib::SafeXml parse (const juce::String& text);
} // namespace MetadataXml
