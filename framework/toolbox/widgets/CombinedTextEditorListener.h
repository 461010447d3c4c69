#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"
#include "framework/toolbox/widgets/ParameterToolboxListener.h"

namespace hrbControllableToolbox
{
/** Both sides of a text field bound to a parameter's value. While typing, a text that grew and
    starts exactly one choice (ignoring case) is completed to it, with the completed tail
    selected; nothing is written yet. Return, or losing the focus, commits the text (through the
    host as one gesture for an automated parameter); Escape restores the value's text. Changes of
    the parameter show in the field. */
class CombinedTextEditorListener final : public BoundWidgetListener<juce::TextEditor, juce::String>,
                                         public ParameterToolboxListener
{
public:
    CombinedTextEditorListener (juce::TextEditor& editor, hrbControllableAPI::Parameter& parameter);

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override;

private:
    void completeChoice (const juce::String& typed);

    juce::String lastText;
};
} // namespace hrbControllableToolbox
