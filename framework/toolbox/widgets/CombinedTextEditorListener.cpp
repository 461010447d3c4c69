/*
 * Keeps a text field and a parameter's value in step, in both directions. Typing only changes the
 * field, where a unique choice may be completed; Return or loss of focus commits the text, and
 * Escape brings the value's text back. Handlers test the widget first, as the field may be gone
 * before the listener.
 */
#include "framework/toolbox/widgets/CombinedTextEditorListener.h"

#include "framework/toolbox/widgets/HandleWrites.h"

namespace hrbControllableToolbox
{
CombinedTextEditorListener::CombinedTextEditorListener (juce::TextEditor& editor, hrbControllableAPI::Parameter& parameter)
    : BoundWidgetListener (editor, parameter, -1), ParameterToolboxListener (parameter, -1)
{
}

void CombinedTextEditorListener::textEditorTextChanged (juce::TextEditor&)
{
    if (widget == nullptr)
        return;

    const auto typed = widget->getText();
    // One character typed over a selected longer text also counts as growth, though the text got
    // shorter.
    const bool grew = typed.length() > lastText.length() || (typed.length() == 1 && lastText.length() != 1);
    const auto* choices = ParameterComponentListener::getParameter().getChoices();

    if (grew && choices != nullptr && choices->size() > 0)
        completeChoice (typed);

    // Holds what was typed, not the completion: after "Si" became "Sine", typing "n" over the
    // selected tail gives "Sin", longer than "Si", so completion runs again.
    lastText = typed;
}

void CombinedTextEditorListener::completeChoice (const juce::String& typed)
{
    const auto typedLower = typed.toLowerCase();
    juce::String match;
    int matches = 0;

    for (const auto* choice : ParameterComponentListener::getParameter().getChoices()->getArray())
        if (const auto text = choice->getAsString(); text.toLowerCase().startsWith (typedLower))
        {
            match = text;
            ++matches;
        }

    if (matches != 1)
        return;

    widget->setText (match, false);
    // With "si" typed and "Sine" matched, the range 2 to 4 selects "ne", which the next key
    // replaces.
    widget->setHighlightedRegion ({ typed.length(), match.length() });
}

void CombinedTextEditorListener::textEditorReturnKeyPressed (juce::TextEditor&)
{
    const auto target = getTargetValue();

    if (widget == nullptr || target == nullptr || widget->getText() == target->getAsString())
        return;

    commitText (*target, getAutomationHandle(), widget->getText());
    // Shows the text the value has after the commit, so a focus loss that follows Return finds
    // both equal and commits nothing more.
    widget->setText (target->getAsString(), false);
    widget->setCaretPosition (widget->getTotalNumChars());
}

void CombinedTextEditorListener::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (const auto target = getTargetValue(); target != nullptr && widget != nullptr)
        widget->setText (target->getAsString(), true);
}

void CombinedTextEditorListener::textEditorFocusLost (juce::TextEditor& editor)
{
    if (widget == nullptr)
        return;

    widget->setCaretPosition (widget->getTotalNumChars());
    textEditorReturnKeyPressed (editor);
}

void CombinedTextEditorListener::parameterChanged (hrbControllableAPI::ParameterPtr changed)
{
    // updateWidget uses the widget unchecked, so this test must come first.
    if (widget != nullptr)
        ParameterToolboxListener::parameterChanged (changed);
}

void CombinedTextEditorListener::updateWidget (const hrbControllableAPI::ParameterValue& value)
{
    if (const auto text = value.getAsString(); widget->getText() != text)
        widget->setText (text, false);
}
} // namespace hrbControllableToolbox
