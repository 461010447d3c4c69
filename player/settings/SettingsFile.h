#pragma once

#include "framework/lib/logging/CategoryLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The properties file of the global settings: "Vendril Player.xml" in "~/.config/quellmark".

    Saving is JUCE's: a delayed save some time after a change, a save when the object goes, each
    written to a temporary file that is then renamed over the target, so a failed save leaves the
    previous file as it was. A failed save is logged once, with the path, until a save succeeds
    again; the values stay in memory.

    Message thread: the delayed save runs on it, and saveNow and the destructor must too. Values
    may be read on any thread (the property set has a lock of its own). */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** The options of the settings file below the folder (from the home folder): application
        "Vendril Player", suffix "xml", the library sub-folder for systems that use one. */
    static Options makeOptions (const juce::String& folderName, const juce::String& librarySubFolder);

    /** Opens "~/.config/quellmark/Vendril Player.xml". A file there that cannot be read (not
        XML, another root element, cut short, a folder) gives no values and one logged line
        naming it; it is renamed to "Vendril Player.xml.unreadable" (in the place of an earlier
        file of that name) before anything is saved, and when that fails nothing is ever saved
        over it. When there is no file yet and the older "~/quellmark/Vendril Player.xml"
        exists, all its values are copied into the new file, which is saved at once; the older
        file is left alone. Allocates and reads files. */
    static std::unique_ptr<SettingsFile> open();

    ~SettingsFile() override;

    /** Saves pending changes now. Returns false when the file could not be written. Message
        thread. */
    bool saveNow();

private:
    SettingsFile (const Options& fileOptions, bool failureAlreadyReported);

    static void keepUnreadableFileAside (std::unique_ptr<SettingsFile>& file, const Options& fileOptions);
    static void migrateFrom (SettingsFile& file, const Options& olderOptions);

    // The delayed save of the base class, with the failure logged.
    void timerCallback() override;

    CategoryLogger logger { "VendrilSettings" };
    bool failureReported;
};
