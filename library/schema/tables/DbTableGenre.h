#pragma once

#include "library/schema/versioning/SQLiteTable.h"

/** Table "SoundbankGenre": the genres of each soundbank, by the soundbank's serial prefix. */
class DbTableGenre : public SQLiteTable
{
public:
    DbTableGenre();

    /** Writes the genres of the whole built-in catalogue. */
    void fillInitialContent (SQLiteTransaction& transaction) override;
};
