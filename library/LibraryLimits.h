#pragma once

/** Capacities, limits and fixed numbers of the sample library, in one place. */
namespace LibraryLimits
{
/** How long a connection waits for another connection's lock before a statement fails with
    "database is locked". Several plug-in instances and host processes share one database file. */
constexpr int busyTimeoutMilliseconds = 5000;

/** How long an import waits for the write lock that another import (of this process or another)
    holds for its whole length: ten minutes, far beyond the largest soundbank's import. */
constexpr int importLockWaitMilliseconds = 10 * 60 * 1000;

/** Number of three-letter instrument rows that the built-in taxonomy writes into "Instrument". */
constexpr int instrumentRowCount = 453;

/** Family sort number of instruments that the taxonomy does not know; sorts after every family. */
constexpr int otherFamilySortNumber = 1000;
/** Largest "Info.plist" entry an import reads; a larger one is refused unread. */
constexpr int maxMetadataBytes = 1024 * 1024;

/** Deepest nesting of elements the metadata reader accepts; a property list needs four or five. */
constexpr int maxMetadataDepth = 64;

/** Longest soundbank title, in characters. Every sample URL starts with the title, so a longer one
    would multiply into every Sample row. */
constexpr int maxTitleLength = 255;

/** Key slots of the keyboard, and so of a userbank: six octaves of twelve. */
constexpr int numSlots = 72;

/** Longest serial prefix: the leading decimal digits of a soundbank's serial. */
constexpr int serialPrefixLength = 4;

/** Most channels a decoded sample or a render cache file may have. */
constexpr int maxSampleChannels = 8;

/** Most samples, over all channels, that one decoded sample may hold (2^26: 12.7 minutes of
    stereo at 44.1 kHz, 256 MB of floats). Longer audio is refused before anything is allocated. */
constexpr long long maxSampleValues = 1LL << 26;

/** The rate every prepared sample has: the engine renders at it, so decoded audio of another
    rate is converted on loading. */
constexpr double engineSampleRate = 44100.0;

/** Pairs (minimum, maximum) of a prepared sample's waveform overview. */
constexpr int overviewPairs = 512;

/** Buffer of the stream that writes a render cache file. */
constexpr int cacheWriteBufferBytes = 16384;

/** Jobs the audio thread can hand to the preparation thread before it has taken them; one more
    is refused. */
constexpr int audioThreadJobCapacity = 256;

/** Queue entries reserved when the preparation thread starts, so that queueing rarely allocates. */
constexpr int reservedQueuedJobs = 1024;

/** Pause of the preparation thread when no job is due, in milliseconds. */
constexpr int preparationIdleMilliseconds = 100;

/** Pause between two passes of the housekeeping thread, and the passes between two looks at the
    cache folder when no setting changed (about five minutes). */
constexpr int housekeepingPassMilliseconds = 1000;
constexpr int housekeepingPassesPerCheck = 300;

/** How long stopping a background thread waits before it logs and goes on waiting. */
constexpr int threadStopMilliseconds = 10000;

/** The browser copies the samples that a search may match (its candidates) when they are fewer
    than one in this many samples of the library, and otherwise tests them where the listings read
    the samples. Copying reads the row of every candidate, which costs about as much as stepping
    over this many index entries; testing in place steps over at most the index entries of the
    library once per column and reads the row of a candidate only where a listing needs it. */
constexpr int samplesPerCopiedCandidate = 16;

/** Rows of listed samples that the browser reads with one statement, when the first of them is
    shown or otherwise asked for: about two screens of a column. */
constexpr int listedSampleRowsPerRead = 64;

/** Page cache of an import's connection, in KiB: large enough for the pages that an import of
    60,000 samples changes, so that none is spilled to the log before the commit. */
constexpr int importCacheKibibytes = 256 * 1024;
} // namespace LibraryLimits
