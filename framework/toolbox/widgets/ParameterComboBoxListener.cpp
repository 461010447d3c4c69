/*
 * Turns a combo box change into a choice write or, when no choice matches, a text commit.
 */
#include "framework/toolbox/widgets/ParameterComboBoxListener.h"

#include "framework/toolbox/widgets/HandleWrites.h"

namespace hrbControllableToolbox
{
void ParameterComboBoxListener::comboBoxChanged (juce::ComboBox*)
{
    const auto target = getTargetValue();

    if (widget == nullptr || target == nullptr)
        return;

    // Id 3 gives choice 2; typed text that matches no item has id 0 and gives -1.
    const int index = widget->getSelectedId() - 1;
    const auto* choices = getParameter().getChoices();
    const auto choice = choices != nullptr ? choices->get (index) : nullptr;

    if (choice == nullptr)
        return commitText (*target, getAutomationHandle(), widget->getText());

    if (auto* handle = getAutomationHandle())
        return sendAsGesture (*handle, *choice);

    writeIfChanged (index);

    // Shows the choice actually stored; -1 leaves the box as it is.
    if (const int stored = read(); stored >= 0)
        widget->setSelectedId (stored + 1, juce::dontSendNotification);
}
} // namespace hrbControllableToolbox
