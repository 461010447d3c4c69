#pragma once

#include "library/archive/SoundbankArchive.h"
#include "library/soundbank/VendrilSoundbank.h"

#include <atomic>

/** The message for a write that waited for another program's writing as long as an import
    waits (LibraryLimits::importLockWaitMilliseconds) and gave up. */
juce::String getLibraryBusyMessage();

/** The message for an archive status other than 0. */
juce::String getArchiveStatusMessage (int status);

/** Checks that the archive is readable and holds a parseable "Info.plist"; on success the parsed
    document element is handed over. Returns the error text, empty when the archive is acceptable. */
juce::String checkSoundbankFile (SoundbankArchive& archive, std::atomic<double>& progress,
                                 std::unique_ptr<juce::XmlElement>& plist);

/** The progress of an import while it waits for another import to release the write lock. */
constexpr double importWaitingProgress = -1.0;

/** Imports an archive into the database in one transaction: its Soundbank row, one row per folder,
    one Sample row per ".wav" file with its SampleAncestor rows, its genres and the instruments the
    taxonomy lacks. Either everything is written or, after any error, nothing. While another
    connection writes (another import), it waits for it, up to
    LibraryLimits::importLockWaitMilliseconds, with progress at importWaitingProgress. Returns the
    error text, empty on success, when soundbank holds the new soundbank; its folder tree, which
    the import built, is released (loadRootFolder reads it). */
juce::String importSoundbankFile (const juce::File& file, const SQLiteDatabase& database,
                                  VendrilSoundbank::Ptr& soundbank, std::atomic<double>& progress);

/** The title that an archive's metadata gives (as the import would store it), or empty text when
    the archive or its metadata cannot be read. */
juce::String readSoundbankTitle (const juce::File& file);
