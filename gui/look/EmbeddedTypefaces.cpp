#include "gui/look/EmbeddedTypefaces.h"

#include <VendrilResources.h>

namespace
{
/** A custom typeface read from embedded data that borrows the glyphs it lacks from the system's
    default sans-serif typeface, so text in other scripts stays readable. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    explicit EmbeddedTypeface (juce::InputStream& serialised) : juce::CustomTypeface (serialised) {}

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        // The platform's own lookup: going through the look-and-feel would come back here.
        if (fallback == nullptr)
            fallback = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 1.0f, juce::Font::plain));
        if (fallback == nullptr)
            return false;

        juce::Array<int> glyphIndexes;
        juce::Array<float> offsets;
        fallback->getGlyphPositions (juce::String::charToString (character), glyphIndexes, offsets);
        if (glyphIndexes.isEmpty() || offsets.size() < 2)
            return false;

        juce::Path outline;
        fallback->getOutlineForGlyph (glyphIndexes.getFirst(), outline);
        addGlyph (character, outline, offsets[1]);
        return true;
    }

private:
    juce::Typeface::Ptr fallback;
};

juce::Typeface::Ptr regularTypeface, boldTypeface;

juce::Typeface::Ptr loadShared (juce::Typeface::Ptr& shared, const void* data, int size)
{
    if (shared == nullptr)
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        shared = new EmbeddedTypeface (stream);
    }
    return shared;
}
} // namespace

juce::Typeface::Ptr getRegularTypeface()
{
    return loadShared (regularTypeface, VendrilResources::VendrilDisplayRegular_typeface, VendrilResources::VendrilDisplayRegular_typefaceSize);
}

juce::Typeface::Ptr getBoldTypeface()
{
    return loadShared (boldTypeface, VendrilResources::VendrilDisplayBold_typeface, VendrilResources::VendrilDisplayBold_typefaceSize);
}

void releaseEmbeddedTypefaces()
{
    regularTypeface = nullptr;
    boldTypeface = nullptr;
}
