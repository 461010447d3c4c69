#pragma once

#include "library/soundbank/SoundbankSample.h"
#include "library/sqlite/SQLiteDatabase.h"

/** A folder of a soundbank. Its children (subfolders first, then samples) are read from the
    database the first time they are asked for; while a soundbank is imported the same class
    creates the folder rows. A soundbank's top folder is named after its title. */
class SoundbankFolder : public SoundbankItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SoundbankFolder>;

    SoundbankFolder (const juce::String& name, VendrilSoundbank* soundbank, SoundbankFolder* parentFolder,
                     const SQLiteDatabase& database, juce::int64 soundbankId);

    /** Reads the soundbank's top folder; null when it has no folder row. */
    static Ptr loadRootFolder (VendrilSoundbank& soundbank);

    int getItemType() const override { return soundbankFolderItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return hasOwnSamples; }
    Array& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getUrlComponent() const override { return getName(); }

    void setId (juce::int64 newId) noexcept { id = newId; }
    SoundbankFolder* getParentFolder() const noexcept { return parentFolder; }

    /** The child folder of exactly that name (letter case counts, as archive paths do), created
        and inserted when missing. Only the children in memory are searched. */
    SoundbankFolder* getOrCreateSubfolder (const juce::String& folderName, SoundbankRowWriter& writer);

    /** Inserts the folder's row and takes its new id; returns the error text, empty on success. */
    juce::String insert (SoundbankRowWriter& writer);

    /** Appends every sample below the folder, depth first, subfolders before own samples. */
    void collectSamples (juce::ReferenceCountedArray<SoundbankSample>& samples);

private:
    void loadSubfolders();
    void loadSamples();

    bool hasOwnSamples = false;
    Array children;
    juce::int64 id = 0;
    SoundbankFolder* parentFolder = nullptr;
    SQLiteDatabase database;
    juce::int64 soundbankId = 0;
};
