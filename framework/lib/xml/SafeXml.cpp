#include "framework/lib/xml/SafeXml.h"

#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/xml/Utf8Text.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hrbControllableLib
{
namespace
{
bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar (char c)
{
    const auto u = static_cast<unsigned char> (c);
    return u >= 0x80 || juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '-' || c == '.';
}

bool isNameStart (char c) { return isNameChar (c) && c != '-' && c != '.' && ! juce::CharacterFunctions::isDigit (c); }

juce::String fromUtf8 (std::string_view text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }

/** Reads the UTF-8 bytes of a document once, front to back; every loop advances. */
class SafeXmlParser
{
public:
    SafeXmlParser (std::string_view text, int maxDepthToAllow) : bytes (text), maxDepth (maxDepthToAllow) {}

    SafeXml run()
    {
        if (! readProlog())
            return finish();

        if (! startsWith ("<") || ! readStartTag())
            return finish ("no document element");

        while (! open.empty() && result.outcome == SafeXml::Outcome::parsed)
            readContent();

        if (result.outcome == SafeXml::Outcome::parsed && readMisc() && startsWith ("<!"))
            refused ("a declaration after the document element");

        if (result.outcome == SafeXml::Outcome::parsed && pos < bytes.size())
            return finish ("text after the document element");

        return finish();
    }

private:
    /** An element whose end tag has not come yet, and where its children start in pending. */
    struct OpenElement
    {
        juce::XmlElement* element;
        size_t firstChild;
    };

    const std::string_view bytes;
    const int maxDepth;
    size_t pos = 0;
    SafeXml result { SafeXml::Outcome::parsed, {}, {} };
    std::vector<OpenElement> open;

    /** The children of every open element, in document order, grouped by open element (those of
        the innermost last). They are linked into their parent at its end tag, all at once. */
    std::vector<std::unique_ptr<juce::XmlElement>> pending;

    /** Tag and attribute names as JUCE's pooled identifiers, looked up in the process-wide pool
        once per document instead of once per element and attribute. The attribute names are
        also what limits::maxXmlAttributeNames counts. */
    std::map<std::string, juce::Identifier, std::less<>> tagNames, attributeNames;

    static const juce::Identifier& identifierFor (std::map<std::string, juce::Identifier, std::less<>>& names, std::string_view name)
    {
        auto found = names.find (name);
        if (found == names.end())
            found = names.emplace (std::string (name), juce::Identifier (fromUtf8 (name))).first;
        return found->second;
    }

    SafeXml finish (const juce::String& malformedMessage = {})
    {
        if (malformedMessage.isNotEmpty() && result.outcome == SafeXml::Outcome::parsed)
            fail (SafeXml::Outcome::malformed, malformedMessage);
        if (result.outcome != SafeXml::Outcome::parsed)
            result.element.reset();
        pending.clear();
        return std::move (result);
    }

    bool fail (SafeXml::Outcome outcome, const juce::String& message)
    {
        if (result.outcome == SafeXml::Outcome::parsed)
        {
            result.outcome = outcome;
            result.message = message;
        }
        return false;
    }

    bool malformed (const juce::String& what) { return fail (SafeXml::Outcome::malformed, what); }
    bool refused (const juce::String& what) { return fail (SafeXml::Outcome::refused, what); }

    bool startsWith (std::string_view s) const { return bytes.substr (pos, s.size()) == s; }

    void skipSpace()
    {
        while (pos < bytes.size() && isXmlSpace (bytes[pos]))
            ++pos;
    }

    /** Moves past the next occurrence of end; false when there is none. */
    bool skipPast (std::string_view end, const char* what)
    {
        const auto found = bytes.find (end, pos);
        if (found == std::string_view::npos)
            return malformed (juce::String ("unterminated ") + what);
        pos = found + end.size();
        return true;
    }

    std::string_view readNameBytes()
    {
        const auto start = pos;
        if (pos < bytes.size() && isNameStart (bytes[pos]))
            while (pos < bytes.size() && isNameChar (bytes[pos]))
                ++pos;
        return bytes.substr (start, pos - start);
    }

    juce::String readName() { return fromUtf8 (readNameBytes()); }

    /** Comments and processing instructions, before and after the document element. */
    bool readMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", "comment"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", "processing instruction"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool readProlog()
    {
        if (! readMisc())
            return false;

        if (startsWith ("<!") && ! startsWith ("<!DOCTYPE"))
            return refused ("a declaration other than the document type");

        if (startsWith ("<!DOCTYPE"))
        {
            // Only the public and system identifiers may follow the name: an internal subset is
            // where entities are declared, and nothing of it is ever read.
            pos += 9;
            char quote = 0;
            for (; pos < bytes.size(); ++pos)
            {
                const auto c = bytes[pos];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '[')
                    return refused ("a document type with an internal subset");
                else if (c == '>')
                    break;
            }
            if (pos >= bytes.size())
                return malformed ("unterminated document type");
            ++pos;
            return readMisc();
        }
        return true;
    }

    /** Appends the text of one reference (after its "&") to out. */
    bool readReference (std::string& out)
    {
        // The longest reference the reader knows, "&#x10ffff;", ends within 12 bytes; looking no
        // further keeps a run of ampersands without semicolons linear.
        constexpr size_t longestReference = 12;
        const auto end = bytes.substr (pos, longestReference + 1).find (';');
        if (end == std::string_view::npos)
            return malformed ("unterminated character reference");

        const auto name = bytes.substr (pos, end);
        pos += end + 1;

        static const std::pair<std::string_view, const char*> predefined[] = {
            { "lt", "<" },
            { "gt", ">" },
            { "amp", "&" },
            { "apos", "'" },
            { "quot", "\"" }
        };
        for (const auto& [entity, replacement] : predefined)
            if (name == entity)
            {
                out += replacement;
                return true;
            }

        if (name.size() < 2 || name[0] != '#')
            return refused ("the entity reference &" + fromUtf8 (name) + ";");

        const auto hex = name[1] == 'x';
        const auto digits = fromUtf8 (name.substr (hex ? 2 : 1));
        const auto validDigits = hex ? digits.containsOnly ("0123456789abcdefABCDEF") : digits.containsOnly ("0123456789");
        const auto code = hex ? digits.getHexValue64() : digits.getLargeIntValue();
        if (digits.isEmpty() || ! validDigits || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return malformed ("invalid character reference &" + fromUtf8 (name) + ";");

        out += juce::String::charToString (static_cast<juce::juce_wchar> (code)).toStdString();
        return true;
    }

    bool readAttributes (juce::XmlElement& element, bool& empty)
    {
        for (int count = 0;; ++count)
        {
            const auto before = pos;
            skipSpace();
            if (startsWith ("/>") || startsWith (">"))
            {
                empty = startsWith ("/>");
                pos += empty ? 2 : 1;
                return true;
            }
            if (pos == before)
                return malformed ("bad attribute in <" + element.getTagName() + ">");
            if (count == limits::maxXmlAttributesPerElement)
                return refused ("more than " + juce::String (limits::maxXmlAttributesPerElement) + " attributes in <" + element.getTagName() + ">");

            const auto name = readNameBytes();
            skipSpace();
            if (name.empty() || pos >= bytes.size() || bytes[pos] != '=')
                return malformed ("bad attribute in <" + element.getTagName() + ">");
            ++pos;
            skipSpace();

            const auto quote = pos < bytes.size() ? bytes[pos] : 0;
            if (quote != '"' && quote != '\'')
                return malformed ("unquoted attribute value in <" + element.getTagName() + ">");
            ++pos;

            std::string value;
            while (pos < bytes.size() && bytes[pos] != quote)
            {
                const auto c = bytes[pos++];
                if (c == '<')
                    return malformed ("'<' in an attribute value");
                if (c == '&' && ! readReference (value))
                    return false;
                if (c != '&')
                    value += isXmlSpace (c) ? ' ' : c;
            }
            if (pos >= bytes.size())
                return malformed ("unterminated attribute value");
            ++pos;

            if (attributeNames.count (name) == 0 && static_cast<int> (attributeNames.size()) == limits::maxXmlAttributeNames)
                return refused ("more than " + juce::String (limits::maxXmlAttributeNames) + " different attribute names");
            const auto& identifier = identifierFor (attributeNames, name);
            // Bounded by the attributes per element, so the walk of hasAttribute stays short.
            if (element.hasAttribute (identifier.toString()))
                return malformed ("repeated attribute " + identifier.toString());
            element.setAttribute (identifier, fromUtf8 (value));
        }
    }

    void addChild (std::unique_ptr<juce::XmlElement> child) { pending.push_back (std::move (child)); }

    /** What XmlElement::createTextElement makes, without its look-up of the text attribute's
        name in the process-wide pool for every element: a copy of one text element, whose text
        attribute is then replaced under the identifier pooled once. */
    std::unique_ptr<juce::XmlElement> makeTextElement (const juce::String& text)
    {
        static const juce::Identifier textAttribute ("text");
        if (textPrototype == nullptr)
            textPrototype.reset (juce::XmlElement::createTextElement ({}));
        auto element = std::make_unique<juce::XmlElement> (*textPrototype);
        element->setAttribute (textAttribute, text);
        return element;
    }

    std::unique_ptr<juce::XmlElement> textPrototype;

    /** Reads "<name ...>" or "<name .../>" at pos and adds the element to the open one. */
    bool readStartTag()
    {
        ++pos;
        const auto name = readNameBytes();
        if (name.empty())
            return malformed ("bad element name");

        if (static_cast<int> (open.size()) >= maxDepth)
            return refused ("elements nested more than " + juce::String (maxDepth) + " levels deep");

        auto owned = std::make_unique<juce::XmlElement> (identifierFor (tagNames, name));
        auto* element = owned.get();
        if (open.empty())
            result.element = std::move (owned);
        else
            addChild (std::move (owned));

        bool empty = false;
        if (! readAttributes (*element, empty))
            return false;
        if (! empty)
            open.push_back ({ element, pending.size() });
        return true;
    }

    /** Links the children of the innermost open element into it and closes it. Prepending in
        reverse order links each child in constant time. */
    void closeElement()
    {
        const auto [element, firstChild] = open.back();
        for (auto i = pending.size(); i > firstChild; --i)
            element->prependChildElement (pending[i - 1].release());
        pending.resize (firstChild);
        open.pop_back();
    }

    void addText (std::string& text, bool& meaningful)
    {
        if (meaningful)
            addChild (makeTextElement (fromUtf8 (text)));
        text.clear();
        meaningful = false;
    }

    /** Reads the content of the innermost open element up to its next child or its end tag. */
    void readContent()
    {
        // A run of text, with the comments inside it, becomes one text element unless it is all
        // white space; a CDATA section becomes one of its own.
        std::string text;
        bool meaningful = false;

        while (pos < bytes.size())
        {
            const auto c = bytes[pos];
            if (c == '&')
            {
                ++pos;
                if (! readReference (text))
                    return;
                meaningful = true;
            }
            else if (c != '<')
            {
                ++pos;
                if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n')
                    continue;
                text += c == '\r' ? '\n' : c;
                meaningful = meaningful || ! isXmlSpace (c);
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", "comment"))
                    return;
            }
            else if (startsWith ("<![CDATA["))
            {
                addText (text, meaningful);
                pos += 9;
                const auto start = pos;
                if (! skipPast ("]]>", "CDATA section"))
                    return;
                addChild (makeTextElement (fromUtf8 (bytes.substr (start, pos - 3 - start))));
            }
            else if (startsWith ("<!"))
            {
                refused ("a declaration inside an element");
                return;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", "processing instruction"))
                    return;
            }
            else if (startsWith ("</"))
            {
                addText (text, meaningful);
                pos += 2;
                const auto name = readName();
                skipSpace();
                const auto& openName = open.back().element->getTagName();
                if (name != openName || pos >= bytes.size() || bytes[pos] != '>')
                {
                    malformed ("</" + name + "> does not close <" + openName + ">");
                    return;
                }
                ++pos;
                closeElement();
                return;
            }
            else
            {
                addText (text, meaningful);
                readStartTag();
                return;
            }
        }
        malformed ("unclosed element <" + open.back().element->getTagName() + ">");
    }
};

SafeXml refusedWith (const juce::String& message) { return { SafeXml::Outcome::refused, message, {} }; }
} // namespace

SafeXml SafeXml::parse (const char* utf8, size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return refusedWith ("a document of " + juce::String (static_cast<juce::int64> (size)) + " bytes, more than "
                            + juce::String (static_cast<juce::int64> (limits.maxBytes)));

    std::string_view text (utf8, size);
    if (text.substr (0, 3) == "\xef\xbb\xbf")
        text.remove_prefix (3);

    // Checked before anything is built from the bytes: JUCE's strings assume valid UTF-8 and
    // read past the end of a truncated sequence, and a zero byte would cut a string short.
    if (! isValidUtf8 (text.data(), text.size()))
        return refusedWith ("text that is not valid UTF-8");
    if (text.find ('\0') != std::string_view::npos)
        return refusedWith ("a zero byte in the text");

    return SafeXmlParser (text, limits.maxDepth).run();
}

SafeXml SafeXml::parse (const juce::String& text, const Limits& limits)
{
    const auto* utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8), limits);
}

SafeXml SafeXml::parseFile (const juce::File& file, const Limits& limits)
{
    // Only a regular file is opened: reading a FIFO or a device could wait for ever.
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error))
        return refusedWith ("no regular file " + file.getFullPathName());

    if (static_cast<juce::uint64> (file.getSize()) > limits.maxBytes)
        return refusedWith ("a file of " + juce::String (file.getSize()) + " bytes, more than " + juce::String (static_cast<juce::int64> (limits.maxBytes)));

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return refusedWith ("a file that cannot be read: " + file.getFullPathName());

    return parse (static_cast<const char*> (data.getData()), data.getSize(), limits);
}
} // namespace hrbControllableLib
