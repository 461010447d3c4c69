#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** The browser's filter settings: one text parameter per filter (three of them with a fixed list
    of choices) and the names of the active filters in the order they were switched on. Every
    change is broadcast; the library rebuilds its tree from the active names.

    setFilter may run on any thread (the filter area applies a choice on a task thread); the list
    of active names is guarded by a lock and handed out as a copy. The "Search" parameter is heard
    on the message thread. */
class LibraryFilterOptions : public hrbControllableLib::BasicControllable,
                             public juce::ChangeBroadcaster,
                             public hrbControllableAPI::ParameterChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LibraryFilterOptions>;

    LibraryFilterOptions();
    ~LibraryFilterOptions() override;

    /** Applies one choice. "Show All" clears every filter. A filter with choices takes choice
        index and is switched on (keeping its place when it already was); a negative index
        switches it off. A filter without choices is toggled. Sends an asynchronous change
        message, except when a negative index meets an inactive filter, which changes nothing. */
    void setFilter (const juce::String& name, int index);

    /** Switches every filter off and empties the search text, then tells the listeners: before
        returning when called on the message thread, else asynchronously. */
    void clearAllFilters();

    bool isFilterActive (const juce::String& name) const;

    /** A copy of the active names, in the order they were switched on. */
    juce::StringArray getActiveFilterNames() const;

    /** Switches "Search" on or off as its text, without surrounding blanks, is filled or empty. */
    void parameterChanged (juce::ReferenceCountedObjectPtr<hrbControllableAPI::Parameter> parameter) override;

private:
    using Handle = hrbControllableHandle::StringParamDefHandle;

    Handle& addFilterParameter (const juce::String& name, const juce::StringArray& choices = {});

    std::vector<std::unique_ptr<Handle>> handles;
    Handle* search = nullptr;

    mutable juce::CriticalSection activeLock;
    juce::StringArray activeFilters;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilterOptions)
};
