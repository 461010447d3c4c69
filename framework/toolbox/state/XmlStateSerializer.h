#pragma once

#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/lib/xml/SafeXml.h"
#include "framework/toolbox/state/ControllableStateSerializer.h"
#include "framework/toolbox/state/ParameterPathIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace hrbControllableToolbox
{
/** The XML state: root "state", one "c" per registered controllable (with "prefix" when it has
    one), one "p" per saved parameter with its "name", its "value" (absent when undefined) and one
    "v" child per list entry. A restore notifies each changed parameter once, at its end. */
class XmlStateSerializer : public ControllableStateSerializer
{
public:
    XmlStateSerializer();
    ~XmlStateSerializer() override;

    int saveToFile (const juce::File& file) override;
    int restoreFromFile (const juce::File& file) override;

    /** The document with its XML header, UTF-8, lines wrapped at 60 characters. */
    juce::String getStateText() override;
    int restoreFromString (const juce::String& text) override;

    /** The written state as an element of the caller's. */
    std::unique_ptr<juce::XmlElement> createXml();

    /** Writes the state as JUCE writes createXml()'s document in its single-line format, header
        included, byte for byte, without building the document (the held one stays as it was). */
    void writeSingleLine (juce::OutputStream& output);

    /** Restores from a copy of the element. */
    int restoreFromXml (const juce::XmlElement& element);

    /** Restores from the element and keeps it as the held document, without copying it. */
    int restoreFromXml (std::unique_ptr<juce::XmlElement> element);

    /** 1, changing nothing, when the text is no state document that readStateDocument accepts
        (the refusal is logged); otherwise the restore's status. */
    int restoreFromDocument (const juce::String& document);

    /** Applies the held document to the registered parameters; 1, changing nothing, when no
        document is held (the last one could not be parsed). A stored value or list that
        findInvalidText refuses leaves its parameter as it was; the refusals of one restore are
        logged together, once. */
    int restoreAll();

    /** Reads a state document from outside (a host's blob, a userbank file or row) with the safe
        reader, within limits::maxStateXmlBytes and limits::maxStateXmlDepth, and refuses a
        document whose root is not "state". Any thread. */
    static hrbControllableLib::SafeXml readStateDocument (const char* utf8, size_t size);
    static hrbControllableLib::SafeXml readStateDocument (const juce::String& text);

    /** Reads the state document of a file as above; only a regular file is opened. */
    static hrbControllableLib::SafeXml readStateFile (const juce::File& file);

    /** Writes the refusal of a document read from outside to the log, with what it was. */
    static void logRefusedDocument (const juce::String& what, const hrbControllableLib::SafeXml& document);

protected:
    void clearOutput() override;
    void beginControllable (hrbControllableAPI::Controllable& controllable, const juce::String& prefix) override;
    /** Writes the parameter that writeAll found not excluded; the path is not used. */
    void writeParameter (hrbControllableAPI::Parameter& parameter, const juce::String& path) override;
    bool writesPaths() const override { return false; }
    void endControllable() override;
    void writeListItem (juce::XmlElement& parameterElement, const hrbControllableAPI::ParameterValue& value);

private:
    static juce::XmlElement::TextFormat documentFormat();
    void writeParameterText (hrbControllableAPI::Parameter& parameter);
    void writeAttribute (std::string_view name, std::string_view value);

    /** Restores from a parsed document, or logs its refusal (naming what it was) and holds none. */
    int restoreFromParsed (const juce::String& what, hrbControllableLib::SafeXml document);
    /** Replaces the list's entries by the stored ones; a refusal's reason, or an empty text. */
    juce::String restoreList (hrbControllableAPI::Parameter& parameter, const juce::XmlElement& element);

    std::unique_ptr<juce::XmlElement> root;
    juce::XmlElement* currentControllable = nullptr;

    /** Kept from one restore to the next, as long as the parameters stay the same: building them
        for the thousands of parameters of a processor cost more than restoring a short state. */
    PostponedChangeScope::Reuse postponing;
    std::unique_ptr<ParameterPathIndex> pathIndex;

    /** The "p" elements of the current "c", linked in at its end: appending children one by one
        walks the whole child list each time. */
    std::vector<std::unique_ptr<juce::XmlElement>> pendingParameters;

    /** While writeSingleLine runs: where the text goes, and whether the open "state" and "c"
        start tags have been closed by a first child yet. */
    std::string singleLineText;
    std::string* textOutput = nullptr;
    bool stateHasChildren = false, controllableHasChildren = false;
};
} // namespace hrbControllableToolbox
