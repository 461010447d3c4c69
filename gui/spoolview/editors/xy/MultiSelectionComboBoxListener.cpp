/*
 * Connects a combo box to a parameter and, whenever the box changes, hands its selected index to
 * the owner's selection writer.
 */
#include "gui/spoolview/editors/xy/MultiSelectionComboBoxListener.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"

MultiSelectionComboBoxListener::MultiSelectionComboBoxListener (EditorOwner& editorOwner, hrbControllableAPI::Parameter& boundParameter,
                                                                bool marksAdjusting)
    : owner (editorOwner), parameter (&boundParameter), markAdjusting (marksAdjusting)
{
}

// JUCE reports index -1 when the box's text matches no item, as with typed text, and that index is
// passed on unchanged.
void MultiSelectionComboBoxListener::comboBoxChanged (juce::ComboBox* box)
{
    const auto& writer = owner.getSelectionWriter();
    writer.setChoiceOnSelection (*parameter, box->getSelectedItemIndex());

    if (markAdjusting)
        writer.markAdjusting();
}

std::unique_ptr<MultiSelectionComboBoxListener> MultiSelectionComboBoxListener::bind (hrbControllableToolbox::ControllableComponentConnector& connector,
                                                                                      juce::ComboBox& box, hrbControllableAPI::Parameter* parameter,
                                                                                      EditorOwner& owner, bool markAdjusting)
{
    if (parameter == nullptr)
        return nullptr;

    connector.connect (box, parameter, -1);
    auto listener = std::make_unique<MultiSelectionComboBoxListener> (owner, *parameter, markAdjusting);
    // The box keeps only a bare pointer. If the returned object were dropped while still
    // registered, the next change would call a destroyed listener.
    box.addListener (listener.get());
    return listener;
}
