/*
 * Builds extreme inputs for code that reads soundbanks: metadata texts assembled as plain strings,
 * and an archive built through the ordinary writer.
 */
#include "tools/soundbank/HostileSoundbanks.h"

#include "tools/soundbank/SoundbankArchiveWriter.h"

namespace vendril::tools
{
namespace
{
// The title goes in unescaped, so that entity references in it stay references.
juce::String plistWithTitle (const juce::String& title)
{
    return "<plist><dict><key>title</key><string>" + title + "</string></dict></plist>";
}
} // namespace

juce::StringArray getHostileMetadata()
{
    return { "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"x&a;\">]>" + plistWithTitle ("Hostile&a;"),
             "<plist><dict><key>title</key><string>Hostile</string></dict>" + juce::String::repeatedString ("<a>", 30000)
                 + juce::String::repeatedString ("</a>", 30000) + "</plist>",
             "<!DOCTYPE plist [<!ENTITY a \"" + juce::String::repeatedString ("x", 10000) + "\">]>"
                 + plistWithTitle ("Hostile" + juce::String::repeatedString ("&a;", 60000)) };
}

juce::MemoryBlock makeOverlongPathArchive()
{
    SoundbankArchiveWriter writer;
    auto* level = &writer.root();
    // Each name fills the 256 units of a record's name field, leaving no terminating zero. With
    // separators, the file's path comes to 5145 characters.
    for (int i = 0; i < 20; ++i)
        level = &level->addFolder (juce::String::repeatedString ("d", 256));
    level->addFile ("x.wav", {});
    return writer.toMemoryBlock();
}
} // namespace vendril::tools
