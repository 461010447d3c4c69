#pragma once

#include <juce_core/juce_core.h>

namespace vendril::tools
{
/** Info.plist texts that make a general XML parser overflow the stack or expand without bound, each
    naming the title "Hostile": an entity that names itself, 30,000 nested elements, and 60,000
    references to a 10,000-character entity (600 MB of text from 190 KB). */
juce::StringArray getHostileMetadata();

/** An archive whose one file lies 20 folders of 256 characters deep, beyond any path an archive
    needs. */
juce::MemoryBlock makeOverlongPathArchive();
} // namespace vendril::tools
