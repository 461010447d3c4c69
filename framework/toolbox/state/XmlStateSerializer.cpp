#include "framework/toolbox/state/XmlStateSerializer.h"

#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/toolbox/state/ParameterPathIndex.h"

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

namespace
{
const juce::Identifier stateTag ("state"), controllableTag ("c"), parameterTag ("p"), entryTag ("v");
const juce::Identifier prefixAttribute ("prefix"), nameAttribute ("name"), valueAttribute ("value");
const juce::String attributeNotFound ("~ATTRIBUTE_NOT_FOUND~");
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
    // After a document that could not be parsed there is no root; writing starts a fresh one.
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (stateTag);

    root->deleteAllChildElements();
    currentControllable = nullptr;
    pendingParameters.clear();
}

void XmlStateSerializer::beginControllable (Controllable&, const juce::String& prefix)
{
    currentControllable = root->createNewChildElement (controllableTag);

    if (prefix.isNotEmpty())
        currentControllable->setAttribute (prefixAttribute, prefix);
}

void XmlStateSerializer::writeParameter (Parameter& parameter, const juce::String&)
{
    if (parameter.isExcludedFromState())
        return;

    auto* element = pendingParameters.emplace_back (std::make_unique<juce::XmlElement> (parameterTag)).get();
    element->setAttribute (nameAttribute, parameter.getName());

    for (auto* entry : parameter.getValueList()->getArray())
        writeListItem (*element, *entry);

    if (auto* value = parameter.getValue(); ! value->isUndefined())
        element->setAttribute (valueAttribute, valueToText (*value));
}

void XmlStateSerializer::endControllable()
{
    for (auto element = pendingParameters.rbegin(); element != pendingParameters.rend(); ++element)
        currentControllable->prependChildElement (element->release());

    pendingParameters.clear();
}

void XmlStateSerializer::writeListItem (juce::XmlElement& parameterElement, const ParameterValue& value)
{
    parameterElement.createNewChildElement (entryTag)->addTextElement (valueToText (value));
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

    if (! file.existsAsFile())
        return 1;

    return restoreFromDocument (file.loadFileAsString());
}

int XmlStateSerializer::restoreFromString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    return restoreFromDocument (text);
}

int XmlStateSerializer::restoreFromXml (const juce::XmlElement& element)
{
    root = std::make_unique<juce::XmlElement> (element);
    currentControllable = nullptr;
    return restoreAll();
}

int XmlStateSerializer::restoreFromDocument (const juce::String& document)
{
    root = juce::XmlDocument::parse (document);
    currentControllable = nullptr;
    return root == nullptr ? 1 : restoreAll();
}

int XmlStateSerializer::restoreAll()
{
    // After a document that could not be parsed there is nothing to apply.
    if (root == nullptr)
        return 1;

    PostponedChangeScope scope;

    for (auto* controllable : controllables)
        scope.addAll (*controllable);

    const ParameterPathIndex index (controllables, prefixes);

    for (auto* controllableElement : root->getChildIterator())
    {
        auto prefix = controllableElement->getStringAttribute (prefixAttribute);

        if (prefix.isNotEmpty())
            prefix << ".";

        for (auto* parameterElement : controllableElement->getChildIterator())
        {
            auto* parameter = index.find (prefix + parameterElement->getStringAttribute (nameAttribute));

            if (parameter == nullptr)
                continue;

            restoreList (*parameter, *parameterElement);

            const auto stored = parameterElement->getStringAttribute (valueAttribute, attributeNotFound);
            auto& value = *parameter->getValue();

            if (stored != attributeNotFound && (value.isUndefined() || valueToText (value) != stored))
                textToValue (value, stored);
        }
    }

    return 0;
}

void XmlStateSerializer::restoreList (Parameter& parameter, const juce::XmlElement& element)
{
    // A list that is empty now stays empty: its owner fills it before a restore.
    auto& list = *parameter.getValueList();

    if (list.size() == 0)
        return;

    juce::StringArray storedTexts, currentTexts;

    for (auto* entryElement : element.getChildIterator())
        storedTexts.add (entryElement->getAllSubText());

    for (auto* entry : list.getArray())
        currentTexts.add (valueToText (*entry));

    if (storedTexts == currentTexts)
        return;

    // Entries are read as values are, so that a converter with a unit does not reinterpret them.
    list.clear();

    for (const auto& text : storedTexts)
        textToValue (*list.addNew(), text);
}
} // namespace hrbControllableToolbox
