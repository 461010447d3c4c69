/*
 * Keeps the filter parameters and the ordered list of active names, and tells listeners when
 * either changes. setFilter stores a choice and then updates the list, while typed search text
 * arrives through parameterChanged, which switches "Search" by itself. The lock covers the list
 * alone: parameter values are written outside it, and change messages are sent after it is
 * released.
 */
#include "library/filters/LibraryFilterOptions.h"

#include "framework/lib/parameters/ParameterTypes.h"

LibraryFilterOptions::LibraryFilterOptions()
{
    for (const auto* name : { "Show All", "Instrument", "Key", "BPM", "Genre", "Soundbank" })
        addFilterParameter (name);

    addFilterParameter ("Folder Type", { "Constr.Kits", "Prod.Packs" });
    addFilterParameter ("Favorites", { "1 star", "2 stars", "3 stars", "4 stars", "5 stars" });
    addFilterParameter ("Tags");
    addFilterParameter ("Sample Type", { "Mixes", "Loops", "Single" });
    search = &addFilterParameter ("Search");

    // Registered last, because parameterChanged compares against the search handle.
    search->getParameter().addListener (this, false);
}

LibraryFilterOptions::~LibraryFilterOptions()
{
    search->getParameter().removeListener (this, false);
}

LibraryFilterOptions::Handle& LibraryFilterOptions::addFilterParameter (const juce::String& name,
                                                                        const juce::StringArray& choices)
{
    auto handle = std::make_unique<Handle> (*hrbControllableLib::ParameterTypes::stringType().createParameter (name));
    for (const auto& choice : choices)
        handle->choices.add (choice);

    addParameter (&handle->getParameterDef());
    // The vector holds pointers, so the returned reference and the search handle stay valid when
    // it grows.
    handles.push_back (std::move (handle));
    return *handles.back();
}

void LibraryFilterOptions::setFilter (const juce::String& name, int index)
{
    if (name == "Show All")
    {
        clearAllFilters();
        return;
    }

    auto* parameter = getParameter (name);
    if (parameter == nullptr)
        return;

    auto* choices = parameter->getChoices();
    const bool hasChoices = choices != nullptr && choices->size() > 0;

    if (hasChoices && index >= 0)
    {
        const auto choice = choices->get (index);
        if (choice == nullptr)
            return;

        // The value is written before the name is added, so that whoever finds the name active
        // also finds its choice.
        parameter->getValue()->copyFrom (*choice);
    }

    {
        const juce::ScopedLock hold (activeLock);
        const bool active = activeFilters.contains (name);

        if (hasChoices && index < 0 && ! active)
            return;

        // Favorites with index 2 is added; index 4 then matches neither branch and changes the
        // value but not the place; -1 removes it. Key has no choices, so every call flips it.
        if (active && (! hasChoices || index < 0))
            activeFilters.removeString (name);
        else if (! active)
            activeFilters.add (name);
    }

    sendChangeMessage();
}

void LibraryFilterOptions::clearAllFilters()
{
    {
        const juce::ScopedLock hold (activeLock);
        // Only the names go; the parameters with choices keep their last values.
        activeFilters.clear();
    }

    // "Search" has already left the list, so the empty text changes nothing there when
    // parameterChanged hears of it.
    search->set ({});

    // JUCE calls change listeners synchronously only on the message thread.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}

bool LibraryFilterOptions::isFilterActive (const juce::String& name) const
{
    const juce::ScopedLock hold (activeLock);
    return activeFilters.contains (name);
}

juce::StringArray LibraryFilterOptions::getActiveFilterNames() const
{
    const juce::ScopedLock hold (activeLock);
    // The copy is made before the lock is released.
    return activeFilters;
}

void LibraryFilterOptions::parameterChanged (juce::ReferenceCountedObjectPtr<hrbControllableAPI::Parameter> parameter)
{
    if (parameter.get() != &search->getParameter())
        return;

    const bool hasText = search->get().trim().isNotEmpty();

    {
        const juce::ScopedLock hold (activeLock);
        const bool active = activeFilters.contains ("Search");

        // Going from "ki" to "kick" matches neither branch: the name keeps its place, and the
        // message below still goes out because the results differ.
        if (active && ! hasText)
            activeFilters.removeString ("Search");
        else if (! active && hasText)
            activeFilters.add ("Search");
    }

    // Change messages coalesce, so one message covers both cases.
    sendChangeMessage();
}
