#pragma once

#include <juce_core/juce_core.h>

/** The key and string pairs of the "dict" element of a property list (names ignore case); a key
    followed by anything but a string element is skipped. Empty for a null element. */
juce::StringPairArray readPlistDictionary (const juce::XmlElement* plist);

/** The soundbank fields that an archive's "Info.plist" gives. */
struct SoundbankMetadata
{
    juce::String title, genre, serialPrefix;
    bool randomEnabled = false;

    /** Title: "title" with every "/" (the URL separator) turned into "-" and surrounding blanks
        removed. Genre: the "genre" string, else "Various".
        Serial prefix: the leading digits of "serial", at most four. Random replacement: whether
        "randomEnabled" reads as true ("true", "yes", "on" or "1"). */
    static SoundbankMetadata fromDictionary (const juce::StringPairArray& dictionary);
};
