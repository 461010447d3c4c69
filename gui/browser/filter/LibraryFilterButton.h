#pragma once

#include "framework/api/Parameter.h"
#include "gui/browser/filter/FilterButtonLookAndFeel.h"
#include "library/filters/LibraryFilterOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ScreenShell;

/** One button of the library's filter area, bound to the filter option named like the button.
    A filter with choices pops up "All" and its choices on mouse-down and applies the one picked
    (a dismissed menu switches the filter off, like "All"); any other filter toggles on a click,
    and "Show All" clears every filter. The button is on while its filter is active and then
    shows the chosen value. Choices are applied as a progress task of the shell's dialog service;
    without a shell the button does nothing. Message thread. */
class LibraryFilterButton : public juce::TextButton, public juce::ChangeListener
{
public:
    /** The text reads "PARAM NOT FOUND" until connect. shell: the main component whose dialog
        service applies the choices (null: none). */
    LibraryFilterButton (const juce::String& name, ScreenShell* shell);
    ~LibraryFilterButton() override;

    /** Binds the button to the option named like it, shows the option's name and its state, and
        follows the options' changes. The options must outlive the button. */
    void connect (LibraryFilterOptions& filterOptions);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& event) override;

protected:
    void clicked() override;

private:
    void showState();
    void applyChoice (int index);

    ScreenShell* const shell;
    hrbControllableAPI::ParameterPtr parameter;
    LibraryFilterOptions* options = nullptr;
    std::unique_ptr<FilterButtonLookAndFeel> buttonLookAndFeel;
    int chosenIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilterButton)
};
