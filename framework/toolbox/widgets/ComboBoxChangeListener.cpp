/*
 * Mirrors a parameter into a combo box without notifying the box's listeners. The inherited
 * parameterChanged passes the choices before the value, so the items are in place when one is
 * selected by id.
 */
#include "framework/toolbox/widgets/ComboBoxChangeListener.h"

namespace hrbControllableToolbox
{
void ComboBoxChangeListener::updateWidget (const hrbControllableAPI::ParameterValue& value)
{
    if (const int index = value.getChoiceIndex(); index >= 0)
        widget->setSelectedId (index + 1, juce::dontSendNotification);
    else
        widget->setText (value.getAsString(), juce::dontSendNotification);
}

void ComboBoxChangeListener::choicesChanged (const hrbControllableAPI::ParameterValueList& choices)
{
    juce::StringArray texts;
    juce::Array<int> ids;

    for (int i = 0; i < choices.size(); ++i)
        if (const auto text = choices.get (i)->getAsString(); text.isNotEmpty())
        {
            texts.add (text);
            // A skipped choice leaves a gap: choices "A", "" and "C" get ids 1 and 3, so id - 1 is
            // still the choice index.
            ids.add (i + 1);
        }

    bool same = widget->getNumItems() == texts.size();

    for (int item = 0; same && item < texts.size(); ++item)
        same = widget->getItemText (item) == texts[item] && widget->getItemId (item) == ids[item];

    // Clearing can drop the selection, so an unchanged list is left alone.
    if (same)
        return;

    widget->clear (juce::dontSendNotification);

    for (int item = 0; item < texts.size(); ++item)
        widget->addItem (texts[item], ids[item]);
}
} // namespace hrbControllableToolbox
