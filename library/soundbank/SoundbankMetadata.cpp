#include "library/soundbank/SoundbankMetadata.h"

#include "library/LibraryLimits.h"

juce::StringPairArray readPlistDictionary (const juce::XmlElement* plist)
{
    juce::StringPairArray pairs (true);
    if (plist == nullptr)
        return pairs;

    const auto* dict = plist->getChildByName ("dict");
    if (dict == nullptr)
        return pairs;

    const auto count = dict->getNumChildElements();
    for (int i = 0; i < count; i += 2)
    {
        const auto* key = dict->getChildElement (i);
        const auto* value = dict->getChildElement (i + 1);

        if (key != nullptr && key->getTagName() == "key" && value != nullptr && value->getTagName() == "string")
            pairs.set (key->getAllSubText(), value->getAllSubText());
    }

    return pairs;
}

SoundbankMetadata SoundbankMetadata::fromDictionary (const juce::StringPairArray& dictionary)
{
    SoundbankMetadata metadata;
    metadata.title = dictionary["title"].replaceCharacter ('/', '-').trim();

    metadata.serialPrefix = dictionary["serial"].trim().initialSectionContainingOnly ("0123456789").substring (0, LibraryLimits::serialPrefixLength);

    // Only a string entry names the genre; the catalogue's genre of the serial is no stand-in.
    metadata.genre = dictionary.getAllKeys().contains ("genre", true) ? dictionary["genre"] : juce::String ("Various");

    const auto flag = dictionary["randomEnabled"].trim();
    metadata.randomEnabled = flag.equalsIgnoreCase ("true") || flag.equalsIgnoreCase ("yes")
                             || flag.equalsIgnoreCase ("on") || flag == "1";
    return metadata;
}
