/*
 * Passes a clicked button's state to the bound parameter through the owner's selection writer.
 */
#include "gui/editor/editors/xy/MultiSelectionButtonListener.h"

#include "gui/editor/editors/EditorOwner.h"
#include "gui/editor/keys/SelectionWriter.h"

MultiSelectionButtonListener::MultiSelectionButtonListener (EditorOwner& editorOwner, hrbControllableAPI::Parameter& boundParameter)
    : owner (editorOwner), parameter (&boundParameter)
{
}

void MultiSelectionButtonListener::buttonClicked (juce::Button* button)
{
    // A button that toggles on click has already flipped here, so this is its new state.
    owner.getSelectionWriter().setBoolOnSelection (*parameter, button->getToggleState());
}
