/*
 * Turns a picked filter choice into a task that writes it to the filter options, after checking
 * whether the filter has choices at all.
 */
#include "gui/browser/filter/ApplyFiltersTask.h"

#include "framework/api/ParameterValueList.h"

bool hasFilterChoices (const hrbControllableAPI::Parameter& parameter)
{
    const auto* choices = parameter.getChoices();
    // Null and empty lists count alike, so true means getChoices() can be dereferenced.
    return choices != nullptr && choices->size() > 0;
}

ProgressTask makeApplyFiltersTask (LibraryFilterOptions::Ptr options, hrbControllableAPI::ParameterPtr parameter, int index)
{
    ProgressTask task;
    task.title = "Applying Filters...";
    task.showsProgressBar = false;
    task.canCancel = false;
    task.priority = juce::Thread::Priority::normal;
    task.work = [options, parameter, index] (ProgressTaskControl&) {
        options->setFilter (parameter->getName(), hasFilterChoices (*parameter) ? index : 0);
        return juce::String();
    };
    return task;
}
