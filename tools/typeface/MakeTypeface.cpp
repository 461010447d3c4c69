// vendril_make_typeface <font file> <family> <style> <output file>: converts the outlines, advances
// and kerning of every character from U+0020 to U+024F that the font has into JUCE's serialised
// custom-typeface format (a GZIP stream) under the given family and style names.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr juce::juce_wchar firstCharacter = 0x20;
constexpr juce::juce_wchar lastCharacter = 0x24f;

/** A character with no glyph of its own gets the font's missing-glyph shape and advance; U+FFFF
    is a non-character that no font maps. */
struct GlyphShape
{
    juce::Path outline;
    float advance = 0.0f;

    bool operator== (const GlyphShape& other) const { return outline == other.outline && advance == other.advance; }
};

GlyphShape shapeOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    GlyphShape shape;
    if (glyphs.size() > 0 && offsets.size() > 1)
    {
        typeface.getOutlineForGlyph (glyphs.getFirst(), shape.outline);
        shape.advance = offsets[1];
    }
    return shape;
}

int convert (const juce::File& fontFile, const juce::String& family, const juce::String& style, const juce::File& output)
{
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData))
    {
        std::cerr << "cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (source == nullptr)
    {
        std::cerr << fontFile.getFullPathName() << " is no font\n";
        return 1;
    }

    juce::CustomTypeface converted;
    converted.setCharacteristics (family, style, source->getAscent(), ' ');

    const auto missing = shapeOf (*source, 0xffff);
    for (auto character = firstCharacter; character <= lastCharacter; ++character)
        if (! (shapeOf (*source, character) == missing))
            converted.addGlyphsFromOtherTypeface (*source, character, 1);

    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! converted.writeToStream (stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5)
    {
        std::cerr << "usage: vendril_make_typeface <font file> <family> <style> <output file>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return convert (cwd.getChildFile (argv[1]), argv[2], argv[3], cwd.getChildFile (argv[4]));
}
