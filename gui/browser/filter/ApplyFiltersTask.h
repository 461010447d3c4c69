#pragma once

#include "framework/api/Parameter.h"
#include "library/database/ProgressTaskRunner.h"
#include "library/filters/LibraryFilterOptions.h"

/** The progress task that applies one filter choice: "Applying Filters...", without a bar and
    without cancel. Its work, on the task's thread, sets the filter of the parameter's name to
    the choice index (a filter without choices takes 0, which toggles it); the options then
    announce the change, and the library and the browser's columns rebuild on the message
    thread. The task keeps the options and the parameter alive while it runs. */
ProgressTask makeApplyFiltersTask (LibraryFilterOptions::Ptr options, hrbControllableAPI::ParameterPtr parameter, int index);

/** Whether the parameter offers a list of choices. */
bool hasFilterChoices (const hrbControllableAPI::Parameter& parameter);
