#pragma once

#include "library/LibraryLimits.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <vector>

namespace vendril::test
{
/** Metadata texts of almost the largest size an import reads, each of a shape that makes naive
    tree and dictionary code quadratic, and each naming the title "Shape <name>". Shared by the
    tests (which check what is read) and the benchmarks (which time it). The texts are written
    directly: building them as a JUCE element tree would itself take quadratic time (each new
    child or attribute is appended after a walk along its siblings). */
struct LargeMetadataShape
{
    const char* name;
    const char* dictAttributes; // written into the "dict" tag, before its ">"
    const char* content; // written after the title's pair, as many times as given
    int repeats;
    bool numbered; // "#" in the texts stands for the repeat's number
};

inline const std::vector<LargeMetadataShape>& getLargeMetadataShapes()
{
    static const std::vector<LargeMetadataShape> shapes {
        { "Siblings", "", "<a/>", 262000, false }, // empty siblings of four bytes each
        { "Keys", "", "<key>#</key><string/>", 38000, true }, // distinct keys with empty strings
        { "Attributes", " a#=\"\"", "", 87000, true }, // attributes on the dictionary element
        { "Alternating", "", "x<a/>", 200000, false }, // a character of text, then an empty element
    };
    return shapes;
}

/** The Info.plist text of a shape: the title's pair first, then the shape's content, on one line
    without a header, so that it stays within LibraryLimits::maxMetadataBytes. */
inline juce::String makeLargeMetadata (const LargeMetadataShape& shape)
{
    const auto repeat = [&shape] (juce::MemoryOutputStream& out, const juce::String& text) {
        for (int i = 0; text.isNotEmpty() && i < shape.repeats; ++i)
            out << (shape.numbered ? text.replace ("#", juce::String (i)) : text);
    };

    juce::MemoryOutputStream out;
    out << "<plist><dict";
    repeat (out, shape.dictAttributes);
    out << "><key>title</key><string>Shape " << shape.name << "</string>";
    repeat (out, shape.content);
    out << "</dict></plist>";
    return out.toUTF8();
}

/** An archive of the metadata text and one sample. */
inline juce::MemoryBlock makeArchiveWithMetadata (const juce::String& metadata)
{
    tools::SoundbankArchiveWriter writer;
    writer.root().addFile ("Info.plist", { metadata.toRawUTF8(), metadata.getNumBytesAsUTF8() });
    writer.root().addFile ("01syn120_C_1.wav", tools::makeToneWavFile (16, 440.0));
    return writer.toMemoryBlock();
}

/** An archive titled "Wide" of the given number of sibling folders below the top level, each
    holding one sample named after its folder's number ("Folder 7/07syn120_C_1.wav"). */
inline juce::MemoryBlock makeWideFolderArchive (int numFolders)
{
    const auto wav = tools::makeToneWavFile (16, 440.0);
    tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Wide", "House", "1001", "true");
    for (int i = 0; i < numFolders; ++i)
        writer.root().addFolder ("Folder " + juce::String (i)).addFile (juce::String (i % 100).paddedLeft ('0', 2) + "syn120_C_1.wav", wav);
    return writer.toMemoryBlock();
}
} // namespace vendril::test
