#include "library/schema/LibraryTables.h"

namespace
{
constexpr bool indexedColumn = true;
constexpr bool notIndexedColumn = false;
constexpr bool notUniqueColumn = false;
constexpr bool noCaseColumn = true;
} // namespace

DbTableSoundbank::DbTableSoundbank()
    : SQLiteTable ("Soundbank")
{
    addColumn ("id", integerColumn);
    addColumn ("fullPathName", textColumn);
    addColumn ("serialPrefix", textColumn, indexedColumn);
    addColumn ("title", textColumn, indexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("genre", textColumn);
    addColumn ("rndEnabled", integerColumn);

    addUpdatePatch ("ALTER TABLE Soundbank ADD COLUMN rndEnabled INTEGER DEFAULT 0;");
    // The soundbanks whose samples take part in random replacement.
    addUpdatePatch ("UPDATE Soundbank SET rndEnabled=1 WHERE serialPrefix IN "
                    "('1001','1002','1003','1005','1010','1013','1025','1028','1029','1046','1051','1052');");
}

DbTableSoundbankFolder::DbTableSoundbankFolder()
    : SQLiteTable ("SoundbankFolder")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn);
    addColumn ("url", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("soundbankId", integerColumn, indexedColumn);
    addColumn ("parentId", integerColumn);
    addColumn ("hierarchyLevel", integerColumn);
    addIndex ("parentId,name,id");
}

DbTableSampleAncestor::DbTableSampleAncestor()
    : SQLiteTable ("SampleAncestor")
{
    addColumn ("id", integerColumn);
    addColumn ("sampleId", integerColumn);
    addColumn ("folderId", integerColumn);
    addIndex ("folderId,sampleId");
}

DbTableSample::DbTableSample()
    : SQLiteTable ("Sample")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn);
    addColumn ("url", textColumn, indexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("soundbankId", integerColumn);
    addColumn ("parentId", integerColumn);
    addColumn ("instrAbbr", textColumn);
    addColumn ("bpm", integerColumn);
    // Declared INTEGER, but holds texts such as "120 - 130" and "(N/A)".
    addColumn ("bpmGroup", integerColumn);
    addColumn ("key", textColumn);
    addColumn ("sampleType", integerColumn, indexedColumn);
    addColumn ("folderType", integerColumn, indexedColumn);
    addColumn ("rating", integerColumn, indexedColumn);

    for (const auto* indexColumns : { "soundbankId,sampleType", "soundbankId,folderType", "soundbankId,rating",
                                      "soundbankId,key,sampleType", "soundbankId,bpmGroup,sampleType", "key,folderType",
                                      "key,parentId", "key,sampleType", "key,bpmGroup,sampleType", "key,sampleType,bpmGroup",
                                      "instrAbbr,key,sampleType", "bpmGroup,sampleType", "instrAbbr,soundbankId,sampleType",
                                      "instrAbbr,parentId", "parentId,rating", "parentId,folderType", "bpmGroup,parentId",
                                      "bpmGroup,folderType" })
        addIndex (indexColumns);

    // The instruments within a tempo band, and their samples by folder and name: the browser's
    // columns below a chosen band find each instrument's samples in it, and list them, test a
    // search's name against them and sort them by folder, without reading a row.
    addIndex ("bpmGroup,instrAbbr,parentId,name");

    // Only tables upgraded from revision 0 get this index; a table created new is recorded at
    // revision 1 without it, as the stored files of earlier versions expect.
    addUpdatePatch ("CREATE INDEX idx_Sample_instrAbbr_sampleType_soundbankId ON Sample (instrAbbr,sampleType,soundbankId);");
    // Tables made before the band's instrument index get it.
    addUpdatePatch ("CREATE INDEX IF NOT EXISTS idx_Sample_bpmGroup_instrAbbr ON Sample (bpmGroup,instrAbbr);");
    // The band's instrument index grows into the one that also holds folder and name.
    addUpdatePatch ("CREATE INDEX IF NOT EXISTS idx_Sample_bpmGroup_instrAbbr_parentId_name ON Sample "
                    "(bpmGroup,instrAbbr,parentId,name);");
    addUpdatePatch ("DROP INDEX IF EXISTS idx_Sample_bpmGroup_instrAbbr;");
}

DbTableSampleTag::DbTableSampleTag()
    : SQLiteTable ("SampleTag")
{
    addColumn ("id", integerColumn);
    addColumn ("sampleId", integerColumn);
    addColumn ("tag", textColumn);
    addIndex ("sampleId,tag");
}

DbTableUserbankFolder::DbTableUserbankFolder()
    : SQLiteTable ("UserbankFolder")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("url", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("parentId", integerColumn);
    addIndex ("parentId,name,id");
}

DbTableUserbank::DbTableUserbank()
    : SQLiteTable ("Userbank")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("url", textColumn, indexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("parentId", integerColumn);
    addColumn ("lastModified", integerColumn);
    addColumn ("stateXml", textColumn);
    addIndex ("parentId,name,id");
}

DbTableUserbankSample::DbTableUserbankSample()
    : SQLiteTable ("UserbankSample")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addColumn ("userbankId", integerColumn);
    addColumn ("loopIndex", integerColumn);
    addColumn ("sampleUrl", textColumn, notIndexedColumn, notUniqueColumn, noCaseColumn);
    addIndex ("userbankId,loopIndex");
}
