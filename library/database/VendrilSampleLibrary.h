#pragma once

#include "library/database/ProgressTaskRunner.h"
#include "library/filters/LibraryFilterOptions.h"
#include "library/items/UserbankFolder.h"
#include "library/soundbank/SoundbankSample.h"
#include "library/soundbank/VendrilSoundbank.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** The interface through which the player, the sample pool and the screens reach the sample
    library. Listeners hear a change message whenever the top of the library tree was rebuilt.
    The library owns the browser's filter options and hears their changes. */
class VendrilSampleLibrary : public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    VendrilSampleLibrary();
    ~VendrilSampleLibrary() override;

    /** The filter options that the browser's filter area edits. */
    LibraryFilterOptions& getFilterOptions() noexcept { return *filterOptions; }

    /** Reads the soundbank list from the database again and rebuilds the tree's top level.
        Returns the error text; after a failure the list stays as it was. */
    virtual juce::String loadSoundbanks() = 0;

    /** Analyses the database for the query planner; returns the error text. */
    virtual juce::String optimize() = 0;

    /** Rebuilds the top level of the tree on the message thread and announces it. */
    virtual void rebuildTopItems() = 0;

    virtual VendrilLibraryItem::Ptr getRootItem() = 0;

    /** The item whose URL equals url, walking down from the root; null when there is none. Only
        finds samples and folders while no filter is active. Message thread. */
    virtual VendrilLibraryItem::Ptr findItemByUrl (const juce::String& url);

    /** The first child whose URL is url itself or a whole-segment prefix of it (followed by "/"),
        or null. */
    virtual VendrilLibraryItem::Ptr findChildForUrl (VendrilLibraryItem::Array& children, const juce::String& url);

    /** The deepest folder or filter value on the way from the root to url: at each level the last
        child whose URL is url itself or a whole-segment prefix of it. The root when none is.
        Message thread. */
    VendrilLibraryItem::Ptr findItemInTree (const juce::String& url);

    /** The item of the current tree under which the sample with this URL (and, when sampleId is
        not 0, this database id) is to be revealed. Message thread. */
    virtual VendrilLibraryItem::Ptr findRevealItem (const juce::String& url, juce::int64 sampleId) = 0;

    /** A new item for the sample with this URL (letter case ignored, an exact match preferred),
        or null. */
    virtual SoundbankSample::Ptr getSampleByUrl (const juce::String& url) = 0;

    /** The headings of the browser's columns. */
    virtual juce::StringArray getColumnTitles() = 0;

    /** The sample's tags in the order stored, joined with ", "; a tag that holds a space, a comma
        or a semicolon is wrapped in double quotes, so that the text given back to setTags keeps
        the same tags. Empty when it has none or they could not be read. Any thread. */
    virtual juce::String getTags (juce::int64 sampleId) = 0;

    /** Splits text into tags at spaces, commas and semicolons (a stretch in double quotes or
        apostrophes is one tag). One sample's tags become exactly those; several samples get them
        added where missing and keep their others. All or nothing: returns the error text, empty
        on success. Any thread. */
    virtual juce::String setTags (const juce::Array<juce::int64>& sampleIds, const juce::String& text) = 0;

    /** The sample's rating (0 to 5); 0 when there is none or it could not be read. Any thread. */
    virtual int getRating (juce::int64 sampleId) = 0;

    /** Gives every sample the rating. All or nothing: returns the error text, empty on success.
        Any thread. */
    virtual juce::String setRating (const juce::Array<juce::int64>& sampleIds, int rating) = 0;

    /** For each URL, in order, a randomly chosen other sample of the same instrument (under any
        abbreviation of its name) and sample type from a present soundbank that takes part in
        random replacement, and its instrument family into families; the URL itself and an empty
        family when there is none. Any thread. */
    virtual juce::StringArray findSimilarSamples (const juce::StringArray& urls, juce::StringArray& families) = 0;

    /** The root of the userbank tree (empty name, id 0). Message thread. */
    virtual UserbankFolder::Ptr getUserbankRoot() = 0;

    /** For user-sample URLs of one userbank ("usersample:" + its path + "/" + a slot): inserts one
        0 per URL at the front of slots, then sets each URL's entry to its slot when the userbank
        holds that slot, and returns the userbank's state text. A URL whose tail is no whole
        number from 0 to 71 names no slot. An unknown userbank gives empty text and leaves the
        zeros. Any thread. */
    virtual juce::String resolveUserbankUrl (const juce::StringArray& urls, juce::Array<int>& slots) = 0;

    /** The database whose Userbank rows hold the saved userbank states, for the actions that load
        a userbank by its URL; null for a library without one. */
    virtual const SQLiteDatabase* getUserbankDatabase() const { return nullptr; }

    virtual int getNumSoundbanks() = 0;
    virtual VendrilSoundbank::Ptr getSoundbank (int index) = 0;
    virtual VendrilSoundbank::Ptr getSoundbankById (juce::int64 id) = 0;
    virtual VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String& title) = 0;

    /** Deletes every row of the soundbanks; all or nothing. Returns the error text. */
    virtual juce::String removeSoundbank (const juce::Array<juce::int64>& ids) = 0;

    /** Imports a soundbank archive, or takes note of an installed one that was moved. Returns the
        error text. May run on a worker thread; progress goes from 0 to 1, and reads
        importWaitingProgress (SoundbankImport.h) while the import waits for another one. */
    virtual juce::String addSoundbank (const juce::File& archive, std::atomic<double>& progress) = 0;

    /** Runs addSoundbank as a progress task titled "Importing " + the file's name + "...", with a
        bar and no cancel button, on a thread of low priority; onDone gets its error text when it
        is over. Message thread. */
    void addSoundbankWithProgress (const juce::File& archive, std::function<void (const juce::String& error)> onDone);

    /** True while the tables are brought up to date behind a progress window; the library's
        answers wait for it. Message thread. */
    virtual bool isUpdatingTables() const { return false; }

    /** Whether another connection (an import, in this process or another) holds the library's
        write lock at this moment. Any thread. */
    virtual bool isWriteLockHeld() const { return false; }

    /** Waits until no other connection holds the write lock, at most as long as an import waits
        for it (LibraryLimits::importLockWaitMilliseconds). Returns the error text, empty once the
        lock was free. Never on the message thread. */
    virtual juce::String waitForWriteLock() const { return {}; }

    /** What the screens show while a change waits for another program's writing. */
    static constexpr const char* writeWaitingText = "Another program is writing to the library (importing a soundbank, for example). "
                                                    "Your change is saved as soon as it has finished.";

    /** Runs a write that the user asked for (tags, a rating, a userbank) without blocking the
        screens for another program's import: at once when no other connection holds the write
        lock; otherwise first a progress task titled title, showing writeWaitingText, waits for the
        lock (waitForWriteLock), and then the write runs. Should an import begin just after the
        look, the write itself still waits for it, on the message thread. onDone gets the write's
        error text, or the wait's. Both functions run on the message thread. */
    void runWrite (const juce::String& title, std::function<juce::String()> write,
                   std::function<void (const juce::String& error)> onDone);

    /** Where long operations run; the windowless runner until the screens give theirs, which
        must outlive the library. */
    void setProgressTaskRunner (ProgressTaskRunner& runner) noexcept { taskRunner = &runner; }

    /** A stream over the audio of a "vendril:" sample URL ("vendril:" + title + "/" + path in
        the archive, letter case counting), owned by the caller; null when the soundbank, its file
        or the entry is missing. Any thread. */
    std::unique_ptr<juce::InputStream> createInputStream (const juce::String& url);

private:
    const LibraryFilterOptions::Ptr filterOptions;
    ProgressTaskRunner windowlessRunner;
    ProgressTaskRunner* taskRunner = &windowlessRunner;
};
