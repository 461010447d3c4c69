/*
 * Binds the root to the library's own array, without copying it.
 */
#include "library/items/VendrilLibraryRootItem.h"

VendrilLibraryRootItem::VendrilLibraryRootItem (Array& topItems)
    : VendrilLibraryItem ({}, nullptr), children (topItems)
{
}
