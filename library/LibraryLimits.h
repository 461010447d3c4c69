#pragma once

/** Capacities, limits and fixed numbers of the sample library, in one place. */
namespace LibraryLimits
{
/** How long a connection waits for another connection's lock before a statement fails with
    "database is locked". Several plug-in instances and host processes share one database file. */
constexpr int busyTimeoutMilliseconds = 5000;

/** Number of three-letter instrument rows that the built-in taxonomy writes into "Instrument". */
constexpr int instrumentRowCount = 453;

/** Family sort number of instruments that the taxonomy does not know; sorts after every family. */
constexpr int otherFamilySortNumber = 1000;
/** Largest "Info.plist" entry an import reads; a larger one is refused unread. */
constexpr int maxMetadataBytes = 1024 * 1024;

/** Longest serial prefix: the leading decimal digits of a soundbank's serial. */
constexpr int serialPrefixLength = 4;
} // namespace LibraryLimits
