#include "library/soundbank/SoundbankMetadata.h"

#include "library/LibraryLimits.h"

#include <map>

juce::StringPairArray readPlistDictionary (const juce::XmlElement* plist)
{
    juce::StringPairArray pairs (true);
    if (plist == nullptr)
        return pairs;

    const auto* dict = plist->getChildByName ("dict");
    if (dict == nullptr)
        return pairs;

    // One walk along the sibling list, and one ordered map that is handed to the result at once:
    // indexing children or setting pairs one by one would cost a pass over all of them each time.
    // The map is keyed by the lower-case name, so that a later pair replaces an earlier one whose
    // name differs only in case.
    std::map<juce::String, std::pair<juce::String, juce::String>> byName;
    for (const auto* key = dict->getFirstChildElement(); key != nullptr;)
    {
        const auto* value = key->getNextElement();
        if (key->getTagName() == "key" && value != nullptr && value->getTagName() == "string")
        {
            const auto name = key->getAllSubText();
            byName.insert_or_assign (name.toLowerCase(), std::make_pair (name, value->getAllSubText()));
        }

        key = value != nullptr ? value->getNextElement() : nullptr;
    }

    std::map<juce::String, juce::String> named;
    for (auto& [lowerCase, entry] : byName)
        named.emplace (std::move (entry.first), std::move (entry.second));

    pairs.addMap (named);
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
