#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace hrbControllableLib
{
/** Reads XML that came from outside (a host's state blob, a user's file, a database row, an
    archive's metadata) without trusting it. A document of this product needs only elements,
    attributes, text, comments, processing instructions, CDATA sections, a document type without
    an internal subset and the predefined and numeric character references, so the reader accepts
    exactly these. Before anything else it checks the size bound and that the bytes are
    well-formed UTF-8 without a zero byte. It refuses any entity declaration or internal subset
    (the source of recursive and exponential entity expansion), nesting deeper than the bound,
    more than limits::maxXmlAttributesPerElement attributes on one element and more than
    limits::maxXmlAttributeNames different attribute names in one document (each new name stays
    in JUCE's process-wide pool of identifiers). It parses without recursion and in time linear
    in the size whatever the shape: children are linked at their parent's end tag instead of
    being appended one by one, which walks the list each time. Allocates the tree; any thread. */
struct SafeXml
{
    enum class Outcome
    {
        parsed,
        malformed, // not well-formed XML: the message says where it broke
        refused // well-formed perhaps, but it is too large or uses what the product never writes
    };

    /** Bounds of one kind of document. */
    struct Limits
    {
        size_t maxBytes; // larger input is refused unread
        int maxDepth; // elements nested deeper are refused
    };

    Outcome outcome = Outcome::malformed;
    juce::String message;
    std::unique_ptr<juce::XmlElement> element;

    /** Parses size bytes of UTF-8 (a leading byte-order mark is skipped). */
    static SafeXml parse (const char* utf8, size_t size, const Limits& limits);

    /** Parses the text's UTF-8 form. */
    static SafeXml parse (const juce::String& text, const Limits& limits);

    /** Parses the file's bytes; a missing or unreadable file is refused with a message naming it,
        and a file larger than the bound is refused before it is read. */
    static SafeXml parseFile (const juce::File& file, const Limits& limits);
};
} // namespace hrbControllableLib
