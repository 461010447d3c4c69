#include "library/soundbank/MetadataXml.h"

#include "library/LibraryLimits.h"

#include <cstring>
#include <vector>

namespace
{
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar (char c)
{
    const auto u = static_cast<unsigned char> (c);
    return u >= 0x80 || juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '-' || c == '.';
}

bool isNameStart (char c) { return isNameChar (c) && c != '-' && c != '.' && ! juce::CharacterFunctions::isDigit (c); }

/** Reads the UTF-8 bytes of a document once, front to back; every loop advances. */
class Reader
{
public:
    explicit Reader (const juce::String& text) : bytes (text.toStdString()) {}

    MetadataXml run()
    {
        if (! readProlog())
            return finish();

        if (! startsWith ("<") || ! readStartTag())
            return finish ("no document element");

        while (! open.empty() && result.outcome == MetadataXml::Outcome::parsed)
            readContent();

        if (result.outcome == MetadataXml::Outcome::parsed && readMisc() && startsWith ("<!"))
            refused ("a declaration after the document element");

        if (result.outcome == MetadataXml::Outcome::parsed && pos < bytes.size())
            return finish ("text after the document element");

        return finish();
    }

private:
    std::string bytes;
    size_t pos = 0;
    MetadataXml result { MetadataXml::Outcome::parsed, {}, {} };
    std::vector<juce::XmlElement*> open;

    MetadataXml finish (const juce::String& malformedMessage = {})
    {
        if (malformedMessage.isNotEmpty() && result.outcome == MetadataXml::Outcome::parsed)
            fail (MetadataXml::Outcome::malformed, malformedMessage);
        if (result.outcome != MetadataXml::Outcome::parsed)
            result.element.reset();
        return std::move (result);
    }

    bool fail (MetadataXml::Outcome outcome, const juce::String& message)
    {
        if (result.outcome == MetadataXml::Outcome::parsed)
        {
            result.outcome = outcome;
            result.message = message;
        }
        return false;
    }

    bool malformed (const juce::String& what) { return fail (MetadataXml::Outcome::malformed, what); }
    bool refused (const juce::String& what) { return fail (MetadataXml::Outcome::refused, what); }

    bool startsWith (const char* s) const { return bytes.compare (pos, std::strlen (s), s) == 0; }

    void skipSpace()
    {
        while (pos < bytes.size() && isSpace (bytes[pos]))
            ++pos;
    }

    /** Moves past the next occurrence of end; false when there is none. */
    bool skipPast (const char* end, const char* what)
    {
        const auto found = bytes.find (end, pos);
        if (found == std::string::npos)
            return malformed (juce::String ("unterminated ") + what);
        pos = found + std::strlen (end);
        return true;
    }

    juce::String readName()
    {
        const auto start = pos;
        if (pos < bytes.size() && isNameStart (bytes[pos]))
            while (pos < bytes.size() && isNameChar (bytes[pos]))
                ++pos;
        return juce::String::fromUTF8 (bytes.data() + start, static_cast<int> (pos - start));
    }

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
        const auto end = bytes.find (';', pos);
        if (end == std::string::npos || end - pos > 12)
            return malformed ("unterminated character reference");

        const auto name = bytes.substr (pos, end - pos);
        pos = end + 1;

        static const std::pair<const char*, const char*> predefined[] = {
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
            return refused ("the entity reference &" + juce::String (name) + ";");

        const auto hex = name[1] == 'x';
        const auto digits = juce::String (name.substr (hex ? 2 : 1));
        const auto validDigits = hex ? digits.containsOnly ("0123456789abcdefABCDEF") : digits.containsOnly ("0123456789");
        const auto code = hex ? digits.getHexValue64() : digits.getLargeIntValue();
        if (digits.isEmpty() || ! validDigits || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return malformed ("invalid character reference &" + juce::String (name) + ";");

        out += juce::String::charToString (static_cast<juce::juce_wchar> (code)).toStdString();
        return true;
    }

    bool readAttributes (juce::XmlElement& element, bool& empty)
    {
        for (;;)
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

            const auto name = readName();
            skipSpace();
            if (name.isEmpty() || pos >= bytes.size() || bytes[pos] != '=')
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
                    value += isSpace (c) ? ' ' : c;
            }
            if (pos >= bytes.size())
                return malformed ("unterminated attribute value");
            ++pos;

            if (element.hasAttribute (name))
                return malformed ("repeated attribute " + name);
            element.setAttribute (name, juce::String::fromUTF8 (value.data(), static_cast<int> (value.size())));
        }
    }

    /** Reads "<name ...>" or "<name .../>" at pos and adds the element to the open one. */
    bool readStartTag()
    {
        ++pos;
        const auto name = readName();
        if (name.isEmpty())
            return malformed ("bad element name");

        if (static_cast<int> (open.size()) >= LibraryLimits::maxMetadataDepth)
            return refused ("elements nested more than " + juce::String (LibraryLimits::maxMetadataDepth) + " levels deep");

        auto owned = std::make_unique<juce::XmlElement> (name);
        auto* element = owned.get();
        if (open.empty())
            result.element = std::move (owned);
        else
            open.back()->addChildElement (owned.release());

        bool empty = false;
        if (! readAttributes (*element, empty))
            return false;
        if (! empty)
            open.push_back (element);
        return true;
    }

    void addText (std::string& text, bool& meaningful)
    {
        if (meaningful)
            open.back()->addChildElement (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))));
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
                meaningful = meaningful || ! isSpace (c);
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
                open.back()->addChildElement (juce::XmlElement::createTextElement (juce::String::fromUTF8 (bytes.data() + start, static_cast<int> (pos - 3 - start))));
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
                if (name != open.back()->getTagName() || pos >= bytes.size() || bytes[pos] != '>')
                {
                    malformed ("</" + name + "> does not close <" + open.back()->getTagName() + ">");
                    return;
                }
                ++pos;
                open.pop_back();
                return;
            }
            else
            {
                addText (text, meaningful);
                readStartTag();
                return;
            }
        }
        malformed ("unclosed element <" + open.back()->getTagName() + ">");
    }
};
} // namespace

MetadataXml MetadataXml::parse (const juce::String& text) { return Reader (text).run(); }
