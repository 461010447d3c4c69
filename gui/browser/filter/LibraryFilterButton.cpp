/*
 * Sends the user's choice to the filter options and shows what the options report back. A press on
 * a filter with choices opens the menu, a click on another one goes to clicked, and both, apart
 * from "Show All", end in applyChoice, which hands a task to the dialog service. The button's look
 * isn't touched on that way: it changes in showState, once the options broadcast.
 */
#include "gui/browser/filter/LibraryFilterButton.h"

#include "gui/api/ScreenShell.h"
#include "gui/browser/filter/ApplyFiltersTask.h"
#include "gui/look/dialogs/DialogService.h"

LibraryFilterButton::LibraryFilterButton (const juce::String& name, ScreenShell* screenShell)
    : juce::TextButton (name),
      shell (screenShell),
      buttonLookAndFeel (std::make_unique<FilterButtonLookAndFeel> (*this))
{
    setButtonText ("PARAM NOT FOUND");
    setLookAndFeel (buttonLookAndFeel.get());
}

LibraryFilterButton::~LibraryFilterButton()
{
    if (options != nullptr)
        options->removeChangeListener (this);
    // The look is a member and dies before the base class, which must not keep a pointer to it.
    setLookAndFeel (nullptr);
}

void LibraryFilterButton::connect (LibraryFilterOptions& filterOptions)
{
    if (options != nullptr)
        options->removeChangeListener (this);

    options = &filterOptions;
    parameter = options->getParameter (getName());
    jassert (parameter != nullptr); // every button is named after an option
    if (parameter == nullptr)
        return;

    setButtonText (parameter->getName());
    options->addChangeListener (this);
    showState();
}

void LibraryFilterButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == options)
        showState();
}

void LibraryFilterButton::showState()
{
    const bool active = options->isFilterActive (parameter->getName());
    // A notification would count as a click and run clicked, which would set the filter again.
    setToggleState (active, juce::dontSendNotification);

    if (hasFilterChoices (*parameter))
        setButtonText (active ? parameter->getValue()->getAsString() : parameter->getName());
}

void LibraryFilterButton::mouseDown (const juce::MouseEvent& event)
{
    if (parameter == nullptr || ! hasFilterChoices (*parameter) || shell == nullptr)
    {
        juce::TextButton::mouseDown (event);
        return;
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel (buttonLookAndFeel.get());
    menu.addItem (1, "All");
    const auto* choices = parameter->getChoices();
    // PopupMenu reports 0 for a dismissed menu and 1 is "All", so choice 0 gets id 2 and comes
    // back as 2 − 2 = 0.
    for (int i = 0; i < choices->size(); ++i)
        menu.addItem (i + 2, choices->get (i)->getAsString());

    // Item 1 ("All") gives −1 and switches the filter off; a dismissed menu (0) gives −2, which
    // does the same.
    shell->getDialogService().showMenu (menu, juce::PopupMenu::Options().withTargetComponent (this), [safeThis = juce::Component::SafePointer<LibraryFilterButton> (this)] (int result) {
        if (safeThis == nullptr)
            return;
        safeThis->chosenIndex = result - 2;
        safeThis->applyChoice (safeThis->chosenIndex);
    });
}

void LibraryFilterButton::clicked()
{
    if (parameter == nullptr)
        return;

    // Set directly on the calling thread, not as a task, so this one also works without a shell.
    if (parameter->getName() == "Show All")
        options->setFilter ("Show All", 0);
    else
        applyChoice (chosenIndex);
}

void LibraryFilterButton::applyChoice (int index)
{
    if (shell != nullptr)
        shell->getDialogService().runTask (makeApplyFiltersTask (options, parameter, index));
}
