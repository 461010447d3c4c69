#pragma once

#include <cstdint>

/** The layout of a soundbank archive file ("GNFA", big-endian) and the status codes of a reader. */
namespace ArchiveFormat
{
constexpr std::uint32_t magic = 0x474E4641; // "GNFA"
constexpr std::uint32_t supportedVersion = 1;

constexpr int headerSize = 20;
constexpr int recordSize = 556;
constexpr int nameUnits = 256;

constexpr int headerBufferSize = 1024;
constexpr int tableBufferSize = 32768;

/** Longest file path (in characters) that an archive may produce; deeper or longer trees are
    refused, so that a small hostile file cannot make the reader build huge path texts. */
constexpr int maxPathLength = 4096;

/** Deepest nesting of folders that an archive may have; a soundbank needs four or five levels.
    Every sample's URL names all of its folders and every sample gets a row per enclosing folder,
    so the import's work per sample grows with the depth: a chain of 2,000 one-letter folders
    (a file of 1 MB) would take minutes. Deeper trees are refused. */
constexpr int maxFolderDepth = 32;

enum Status
{
    usable = 0,
    empty = 401,
    invalid = 402,
    notAccessible = 403,
    notFound = 404
};
} // namespace ArchiveFormat
