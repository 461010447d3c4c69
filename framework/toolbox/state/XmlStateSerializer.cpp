#include "framework/toolbox/state/XmlStateSerializer.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/xml/Utf8Text.h"
#include "framework/toolbox/state/ParameterPathIndex.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

namespace
{
const juce::Identifier stateTag ("state"), controllableTag ("c"), parameterTag ("p"), entryTag ("v");
const juce::Identifier prefixAttribute ("prefix"), nameAttribute ("name"), valueAttribute ("value");
const juce::String attributeNotFound ("~ATTRIBUTE_NOT_FOUND~");

constexpr hrbControllableLib::SafeXml::Limits stateDocumentLimits { hrbControllableLib::limits::maxStateXmlBytes,
                                                                    hrbControllableLib::limits::maxStateXmlDepth };

const CategoryLogger& stateLogger()
{
    static const CategoryLogger logger ("XmlStateSerializer");
    return logger;
}

/** The document when its root is the serializer's "state"; a refusal otherwise. */
hrbControllableLib::SafeXml requireStateRoot (hrbControllableLib::SafeXml document)
{
    if (document.element != nullptr && ! document.element->hasTagName (stateTag))
        return { hrbControllableLib::SafeXml::Outcome::refused, "a document whose root is <" + document.element->getTagName() + ">, not <state>", {} };

    return document;
}

/** Which ASCII characters JUCE's XML writer copies as they are. */
struct PlainXmlCharacters
{
    PlainXmlCharacters()
    {
        for (int c = 0; c < 128; ++c)
            plain[static_cast<size_t> (c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                             || std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find (static_cast<char> (c)) != std::string_view::npos;
    }

    bool contains (unsigned char c) const { return c < 128 && plain[c]; }

    std::array<bool, 128> plain {};
};

/** Appends UTF-8 text as JUCE's XML writer writes it: the characters above as they are (copied
    a run at a time), the four markup characters as entities, line breaks as they are inside text
    elements, and every other character (all non-ASCII ones included) as a decimal character
    reference. */
void appendEscaped (std::string& output, std::string_view text, bool escapeLineBreaks)
{
    static const PlainXmlCharacters plainCharacters;
    const auto* end = text.data() + text.size();

    for (const auto* next = text.data(); next < end;)
    {
        const auto* run = next;
        while (next < end && plainCharacters.contains (static_cast<unsigned char> (*next)))
            ++next;
        output.append (run, static_cast<size_t> (next - run));

        if (next == end)
            break;

        juce::CharPointer_UTF8 character (next);
        const auto c = character.getAndAdvance();
        next = character.getAddress();

        if (c == '&')
            output += "&amp;";
        else if (c == '"')
            output += "&quot;";
        else if (c == '>')
            output += "&gt;";
        else if (c == '<')
            output += "&lt;";
        else if ((c == '\n' || c == '\r') && ! escapeLineBreaks)
            output += static_cast<char> (c);
        else
            output.append ("&#").append (std::to_string (static_cast<int> (c))).append (";");
    }
}

/** A list entry's text as getAllSubText gives it; the usual single text child is shared, not
    copied into a new string. */
juce::String entryText (const juce::XmlElement& entry)
{
    if (auto* only = entry.getFirstChildElement(); only != nullptr && only->isTextElement() && only->getNextElement() == nullptr)
        return only->getText();

    return entry.getAllSubText();
}
} // namespace

XmlStateSerializer::XmlStateSerializer() : root (std::make_unique<juce::XmlElement> (stateTag))
{
}

XmlStateSerializer::~XmlStateSerializer() = default;

juce::XmlElement::TextFormat XmlStateSerializer::documentFormat()
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    return format;
}

void XmlStateSerializer::clearOutput()
{
    currentControllable = nullptr;
    pendingParameters.clear();

    if (textOutput != nullptr)
    {
        textOutput->append ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state");
        stateHasChildren = false;
        return;
    }

    // A fresh root: a restored document may have had another tag or attributes of its own.
    root = std::make_unique<juce::XmlElement> (stateTag);
}

void XmlStateSerializer::beginControllable (Controllable&, const juce::String& prefix)
{
    if (textOutput != nullptr)
    {
        if (! std::exchange (stateHasChildren, true))
            *textOutput += '>';

        textOutput->append ("<c");

        if (prefix.isNotEmpty())
            writeAttribute ("prefix", hrbControllableLib::utf8View (prefix));

        controllableHasChildren = false;
        return;
    }

    currentControllable = root->createNewChildElement (controllableTag);

    if (prefix.isNotEmpty())
        currentControllable->setAttribute (prefixAttribute, prefix);
}

void XmlStateSerializer::writeParameter (Parameter& parameter, const juce::String&)
{
    // writeAll asked the parameter already: through a delegating parameter's chain of targets,
    // thousands of such questions cost as much as writing the values.
    if (textOutput != nullptr)
        return writeParameterText (parameter);

    auto* element = pendingParameters.emplace_back (std::make_unique<juce::XmlElement> (parameterTag)).get();
    element->setAttribute (nameAttribute, parameter.getName());

    for (auto* entry : parameter.getValueList()->getArray())
        writeListItem (*element, *entry);

    if (auto* value = parameter.getValue(); ! value->isUndefined())
        element->setAttribute (valueAttribute, valueToText (*value));
}

void XmlStateSerializer::writeParameterText (Parameter& parameter)
{
    auto& output = *textOutput;

    if (! std::exchange (controllableHasChildren, true))
        output += '>';

    output.append ("<p");
    writeAttribute ("name", hrbControllableLib::utf8View (parameter.getName()));

    if (auto* value = parameter.getValue(); ! value->isUndefined())
        useValueText (*value, [this] (std::string_view text) { writeAttribute ("value", text); });

    const auto& entries = parameter.getValueList()->getArray();

    if (entries.isEmpty())
    {
        output.append ("/>");
        return;
    }

    output += '>';

    for (auto* entry : entries)
    {
        output.append ("<v>");
        useValueText (*entry, [&output] (std::string_view text) { appendEscaped (output, text, false); });
        output.append ("</v>");
    }

    output.append ("</p>");
}

void XmlStateSerializer::writeAttribute (std::string_view name, std::string_view value)
{
    textOutput->append (" ").append (name).append ("=\"");
    appendEscaped (*textOutput, value, true);
    *textOutput += '"';
}

void XmlStateSerializer::endControllable()
{
    if (textOutput != nullptr)
    {
        textOutput->append (controllableHasChildren ? "</c>" : "/>");
        return;
    }

    for (auto element = pendingParameters.rbegin(); element != pendingParameters.rend(); ++element)
        currentControllable->prependChildElement (element->release());

    pendingParameters.clear();
}

void XmlStateSerializer::writeListItem (juce::XmlElement& parameterElement, const ParameterValue& value)
{
    parameterElement.createNewChildElement (entryTag)->addTextElement (valueToText (value));
}

void XmlStateSerializer::writeSingleLine (juce::OutputStream& output)
{
    const juce::ScopedLock sl (lock);

    // Built in a buffer that keeps its capacity from one save to the next and handed over in one
    // write: appending to the stream a character at a time cost more than making the text.
    singleLineText.clear();
    textOutput = &singleLineText;
    writeAll();
    singleLineText.append (stateHasChildren ? "</state>" : "/>");
    textOutput = nullptr;
    output.write (singleLineText.data(), singleLineText.size());
}

std::unique_ptr<juce::XmlElement> XmlStateSerializer::createXml()
{
    const juce::ScopedLock sl (lock);
    writeAll();
    return std::make_unique<juce::XmlElement> (*root);
}

juce::String XmlStateSerializer::getStateText()
{
    const juce::ScopedLock sl (lock);
    writeAll();
    return root->toString (documentFormat());
}

int XmlStateSerializer::saveToFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    writeAll();
    return root->writeTo (file, documentFormat()) ? 0 : 1;
}

int XmlStateSerializer::restoreFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    return restoreFromParsed ("the state file " + file.getFullPathName(), readStateFile (file));
}

int XmlStateSerializer::restoreFromString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    return restoreFromDocument (text);
}

int XmlStateSerializer::restoreFromXml (const juce::XmlElement& element)
{
    return restoreFromXml (std::make_unique<juce::XmlElement> (element));
}

int XmlStateSerializer::restoreFromXml (std::unique_ptr<juce::XmlElement> element)
{
    root = std::move (element);
    currentControllable = nullptr;
    return restoreAll();
}

int XmlStateSerializer::restoreFromDocument (const juce::String& document)
{
    return restoreFromParsed ("a state text", readStateDocument (document));
}

int XmlStateSerializer::restoreFromParsed (const juce::String& what, hrbControllableLib::SafeXml document)
{
    if (document.outcome != hrbControllableLib::SafeXml::Outcome::parsed)
    {
        logRefusedDocument (what, document);
        root.reset();
        currentControllable = nullptr;
        return 1;
    }

    return restoreFromXml (std::move (document.element));
}

hrbControllableLib::SafeXml XmlStateSerializer::readStateDocument (const char* utf8, size_t size)
{
    return requireStateRoot (hrbControllableLib::SafeXml::parse (utf8, size, stateDocumentLimits));
}

hrbControllableLib::SafeXml XmlStateSerializer::readStateDocument (const juce::String& text)
{
    return requireStateRoot (hrbControllableLib::SafeXml::parse (text, stateDocumentLimits));
}

hrbControllableLib::SafeXml XmlStateSerializer::readStateFile (const juce::File& file)
{
    return requireStateRoot (hrbControllableLib::SafeXml::parseFile (file, stateDocumentLimits));
}

void XmlStateSerializer::logRefusedDocument (const juce::String& what, const hrbControllableLib::SafeXml& document)
{
    stateLogger().log (CategoryLogger::warn, "Refused " + what + ", nothing of it is applied: " + document.message);
}

int XmlStateSerializer::restoreAll()
{
    // After a document that could not be parsed there is nothing to apply.
    if (root == nullptr)
        return 1;

    PostponedChangeScope scope (postponing);

    for (auto* controllable : controllables)
        scope.addAll (*controllable);

    if (pathIndex == nullptr || ! pathIndex->isFor (controllables, prefixes))
        pathIndex = std::make_unique<ParameterPathIndex> (controllables, prefixes);

    const auto& index = *pathIndex;

    // The values refused in this restore: how many, and the first with its reason.
    int refusals = 0;
    juce::String firstRefusal;
    const auto refuse = [&] (const hrbControllableAPI::Parameter& parameter, const juce::String& reason) {
        if (refusals++ == 0)
            firstRefusal = "\"" + parameter.getName() + "\": " + reason;
    };

    for (auto* controllableElement : root->getChildIterator())
    {
        const auto prefix = controllableElement->getStringAttribute (prefixAttribute);

        for (auto* parameterElement : controllableElement->getChildIterator())
        {
            auto* parameter = index.find (prefix, parameterElement->getStringAttribute (nameAttribute));

            if (parameter == nullptr)
                continue;

            if (const auto reason = restoreList (*parameter, *parameterElement); reason.isNotEmpty())
                refuse (*parameter, reason);

            const auto stored = parameterElement->getStringAttribute (valueAttribute, attributeNotFound);
            auto& value = *parameter->getValue();

            if (stored == attributeNotFound || ! (value.isUndefined() || ! hasText (value, stored)))
                continue;

            if (const auto reason = findInvalidText (*parameter, stored); reason.isNotEmpty())
                refuse (*parameter, reason);
            else
                textToValue (value, stored);
        }
    }

    if (refusals > 0)
        stateLogger().log (CategoryLogger::warn, "Refused " + juce::String (refusals) + (refusals == 1 ? " stored value" : " stored values") + ", their parameters kept as they were; the first "
                                                     + firstRefusal);

    return 0;
}

juce::String XmlStateSerializer::restoreList (Parameter& parameter, const juce::XmlElement& element)
{
    // A list that is empty now stays empty: its owner fills it before a restore.
    auto& list = *parameter.getValueList();

    if (list.size() == 0)
        return {};

    // Counted with a bound, so that a stored list of any length costs no more than the bound.
    int storedEntries = 0;
    for (auto* entry = element.getFirstChildElement(); entry != nullptr && storedEntries <= hrbControllableLib::limits::maxRestoredListEntries;
         entry = entry->getNextElement())
        ++storedEntries;

    if (storedEntries > hrbControllableLib::limits::maxRestoredListEntries)
        return "a list of more than " + juce::String (hrbControllableLib::limits::maxRestoredListEntries) + " entries";

    auto unchanged = storedEntries == list.size();
    auto* entryElement = element.getFirstChildElement();

    for (int i = 0; unchanged && i < list.size(); ++i, entryElement = entryElement->getNextElement())
        unchanged = hasText (*list.getArray().getUnchecked (i), entryText (*entryElement));

    if (unchanged)
        return {};

    // Every entry is checked before the list changes: a list is replaced whole or not at all.
    for (auto* storedEntry : element.getChildIterator())
        if (const auto reason = findInvalidText (parameter, entryText (*storedEntry)); reason.isNotEmpty())
            return "an entry of " + reason;

    // Entries are read as values are, so that a converter with a unit does not reinterpret them.
    list.clear();

    for (auto* storedEntry : element.getChildIterator())
        textToValue (*list.addNew(), entryText (*storedEntry));

    return {};
}

} // namespace hrbControllableToolbox
