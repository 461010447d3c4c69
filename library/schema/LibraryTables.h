#pragma once

#include "library/schema/versioning/SQLiteTable.h"

// The tables of the library database other than "Instrument" and "SoundbankGenre". In every
// table column 0 is "id", the INTEGER PRIMARY KEY that SQLite assigns to rows inserted with NULL.

/** "Soundbank": one row per installed soundbank archive. */
class DbTableSoundbank : public SQLiteTable
{
public:
    DbTableSoundbank();
};

/** "SoundbankFolder": one row per folder inside a soundbank. */
class DbTableSoundbankFolder : public SQLiteTable
{
public:
    DbTableSoundbankFolder();
};

/** "SampleAncestor": one row for each sample and each folder above it. */
class DbTableSampleAncestor : public SQLiteTable
{
public:
    DbTableSampleAncestor();
};

/** "Sample": one row per sample of a soundbank. */
class DbTableSample : public SQLiteTable
{
public:
    DbTableSample();
};

/** "SampleTag": one row per tag of a sample. */
class DbTableSampleTag : public SQLiteTable
{
public:
    DbTableSampleTag();
};

/** "UserbankFolder": the folders of userbanks. */
class DbTableUserbankFolder : public SQLiteTable
{
public:
    DbTableUserbankFolder();
};

/** "Userbank": one row per userbank with its saved key-bank state. */
class DbTableUserbank : public SQLiteTable
{
public:
    DbTableUserbank();
};

/** "UserbankSample": one row per occupied key slot of a userbank. */
class DbTableUserbankSample : public SQLiteTable
{
public:
    DbTableUserbankSample();
};
