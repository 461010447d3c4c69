/*
 * Opens the settings store and, on the way, either puts an unreadable file aside or fills a new
 * one from the older folder. Saves from the timer, the destructor and direct calls all pass
 * through saveNow, whose flag keeps a run of failures to one logged line.
 */
#include "player/settings/SettingsFile.h"

namespace
{
const char* const folderName = ".config/quellmark";

// Where the settings lived before they moved below ".config"; on macOS "Preferences" was the
// library sub-folder, on Linux the sub-folder plays no part.
const char* const olderFolderName = "quellmark";
const char* const olderLibrarySubFolder = "Preferences";
} // namespace

juce::PropertiesFile::Options SettingsFile::makeOptions (const juce::String& folder, const juce::String& librarySubFolder)
{
    Options fileOptions;
    fileOptions.applicationName = "Vendril Player";
    fileOptions.filenameSuffix = "xml";
    fileOptions.folderName = folder;
    fileOptions.osxLibrarySubFolder = librarySubFolder;
    return fileOptions;
}

SettingsFile::SettingsFile (const Options& fileOptions, bool failureAlreadyReported)
    : juce::PropertiesFile (fileOptions), failureReported (failureAlreadyReported)
{
}

std::unique_ptr<SettingsFile> SettingsFile::open()
{
    const auto fileOptions = makeOptions (folderName, "Application Support");
    // Asked before anything can save, because the file's existence is what tells a first start
    // from a later one.
    const bool existed = fileOptions.getDefaultFile().exists();
    std::unique_ptr<SettingsFile> file (new SettingsFile (fileOptions, false));

    // A missing file counts as valid, so a first start goes on to the migration.
    if (! file->isValidFile())
        keepUnreadableFileAside (file, fileOptions);
    else if (! existed)
        migrateFrom (*file, makeOptions (olderFolderName, olderLibrarySubFolder));

    return file;
}

void SettingsFile::keepUnreadableFileAside (std::unique_ptr<SettingsFile>& file, const Options& fileOptions)
{
    const auto unreadable = file->getFile();
    const auto aside = unreadable.getSiblingFile (unreadable.getFileName() + ".unreadable");

    if (unreadable.moveFileTo (aside))
    {
        if (file->logger.isEnabled (CategoryLogger::warn))
            file->logger.log (CategoryLogger::warn, "Cannot read the settings file " + unreadable.getFullPathName()
                                                        + "; every setting has its default, and the file is kept as "
                                                        + aside.getFullPathName());
        // The object still names the old path, which is now free, so the next save of a change
        // writes a new file there.
        return;
    }

    // The file can be neither read nor moved: it is never written over, so the user can still
    // rescue it. The settings live in memory only, as long as the settings object does.
    auto readOnly = fileOptions;
    readOnly.doNotSave = true;
    // With doNotSave set, saving a change returns false; starting the flag at true keeps saveNow
    // from logging that on top of the line below.
    file.reset (new SettingsFile (readOnly, true));

    if (file->logger.isEnabled (CategoryLogger::warn))
        file->logger.log (CategoryLogger::warn, "Cannot read the settings file " + unreadable.getFullPathName()
                                                    + " nor move it aside; every setting has its default, and no setting is saved");
}

void SettingsFile::migrateFrom (SettingsFile& file, const Options& olderOptions)
{
    const auto olderFile = olderOptions.getDefaultFile();

    if (! olderFile.existsAsFile())
        return;

    auto readOnly = olderOptions;
    // Keeps the temporary object below from writing to the older file.
    readOnly.doNotSave = true;
    const juce::PropertiesFile older (olderFile, readOnly);

    if (! older.isValidFile())
        return;

    file.addAllPropertiesFrom (older);
    // Once the new file exists, later starts skip the copying; if no save succeeds, the next start
    // copies again.
    file.saveNow();
}

SettingsFile::~SettingsFile()
{
    // The base class also saves as it goes, but without logging a failure.
    saveNow();
}

bool SettingsFile::saveNow()
{
    // Also true when nothing is pending.
    if (saveIfNeeded())
    {
        failureReported = false;
        return true;
    }

    if (! failureReported && logger.isEnabled (CategoryLogger::error))
        logger.log (CategoryLogger::error, "Cannot save the settings to " + getFile().getFullPathName()
                                               + "; the changes are kept until the next save");

    failureReported = true;
    return false;
}

void SettingsFile::timerCallback()
{
    saveNow();
}
