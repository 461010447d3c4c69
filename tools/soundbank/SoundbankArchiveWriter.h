#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vendril::tools
{
/** Writes soundbank archives ("GNFA", big-endian): a 20-byte header, the entry table right after
    it (depth first, folders before their contents) and then the file data. Used by tests and by the
    demo soundbank generator; the product itself only reads archives. */
class SoundbankArchiveWriter
{
public:
    static constexpr int headerSize = 20;
    static constexpr int recordSize = 556;

    /** One folder of the tree; names are taken verbatim (they may hold "/" or be empty). */
    class Folder
    {
    public:
        Folder& addFolder (const juce::String& name);
        void addFile (const juce::String& name, juce::MemoryBlock data, std::int64_t modificationTime = 0);

    private:
        friend class SoundbankArchiveWriter;

        struct Node
        {
            juce::String name;
            std::unique_ptr<Folder> folder; // null for a file
            juce::MemoryBlock data;
            std::int64_t modificationTime = 0;
        };

        std::vector<Node> children;
    };

    /** The top level of the archive. */
    Folder& root() noexcept { return top; }

    /** Adds a file at a "/"-separated path, making the folders on the way (reusing equal names). */
    void addFile (const juce::String& path, juce::MemoryBlock data);

    /** Adds "Info.plist" at the top level with the four metadata keys as string values. */
    void addInfoPlist (const juce::String& title, const juce::String& genre, const juce::String& serial,
                       const juce::String& randomEnabled);

    /** The whole archive. */
    juce::MemoryBlock toMemoryBlock() const;
    bool writeTo (const juce::File& file) const;

    /** Writes a header of version 1 whose entry table follows it directly. */
    static void writeHeader (juce::OutputStream& out, int entryCount);

    /** The Info.plist text for the four metadata keys. */
    static juce::String makeInfoPlist (const juce::String& title, const juce::String& genre,
                                       const juce::String& serial, const juce::String& randomEnabled);

private:
    Folder top;
};
} // namespace vendril::tools
