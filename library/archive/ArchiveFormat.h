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

enum Status
{
    usable = 0,
    empty = 401,
    invalid = 402,
    notAccessible = 403,
    notFound = 404
};
} // namespace ArchiveFormat
