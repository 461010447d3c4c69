/*
 * Defines the genre table, indexed for lookups from serial prefix to name and from name to serial
 * prefix, and fills it from the built-in catalogue.
 */
#include "library/schema/tables/DbTableGenre.h"

#include "library/schema/tables/SoundbankCatalogue.h"

DbTableGenre::DbTableGenre()
    : SQLiteTable ("SoundbankGenre")
{
    addColumn ("id", integerColumn);
    addColumn ("name", textColumn);
    addColumn ("serialPrefix", textColumn);
    addIndex ("serialPrefix,name");
    addIndex ("name,serialPrefix");

    for (int i = 0; i < 3; ++i)
        addResetContentPatch();
}

void DbTableGenre::fillInitialContent (SQLiteTransaction& transaction)
{
    fillSoundbankGenres (transaction, buildSoundbankCatalogue());
}
