#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses the XML of a soundbank's "Info.plist" without trusting it. A property list needs only
    elements, attributes, text, comments, processing instructions, CDATA sections, a document type
    without an internal subset and the predefined and numeric character references, so the reader
    accepts exactly these. It refuses any entity declaration or internal subset (the source of
    recursive and exponential entity expansion) and nesting deeper than
    LibraryLimits::maxMetadataDepth, and it parses without recursion, so no document can exhaust the
    stack or make more text than it holds. */
struct MetadataXml
{
    enum class Outcome
    {
        parsed,
        malformed, // not well-formed XML: the message says where it broke
        refused // well-formed perhaps, but it uses what a property list never needs
    };

    Outcome outcome = Outcome::malformed;
    juce::String message;
    std::unique_ptr<juce::XmlElement> element;

    static MetadataXml parse (const juce::String& text);
};
