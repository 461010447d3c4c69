#pragma once

#include "framework/lib/logging/CategoryLogger.h"

/** The process-wide loggers of the SQLite layer and the table classes, each made on first use. */
namespace SQLiteLoggers
{
const CategoryLogger& connection();
const CategoryLogger& statement();
const CategoryLogger& table();
const CategoryLogger& schemaPatcher();
} // namespace SQLiteLoggers
