/*
 * Passes a clicked button's toggle state to the owner's selection writer, relying on the button
 * having changed its state before the click arrives.
 */
#include "gui/spoolview/editors/xy/MultiSelectionButtonListener.h"

#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"

MultiSelectionButtonListener::MultiSelectionButtonListener (EditorOwner& editorOwner, hrbControllableAPI::Parameter& boundParameter)
    : owner (editorOwner), parameter (&boundParameter)
{
}

void MultiSelectionButtonListener::buttonClicked (juce::Button* button)
{
    owner.getSelectionWriter().setBoolOnSelection (*parameter, button->getToggleState());
}
