#pragma once

#include "gui/spoolview/editors/slice/SliceModeEditor.h"

/** Shows each slice's direction: a full wedge for a reversed slice, a half wedge for a forward
    one; a change also redraws the loop view, whose waveform follows the directions.
    Message thread. */
class SliceModeEditorReverse final : public SliceModeEditor
{
public:
    /** Edits "editLoop.reverse". Starts hidden. */
    explicit SliceModeEditorReverse (EditorOwner& owner);

protected:
    NormalizerChoice getNormalizerChoice() const override;
    juce::String getValueText (const hrbControllableAPI::ParameterValue& entry) const override;
    void sliceValueChanged() override;
};
