#pragma once

#include "gui/spoolview/editors/xy/MultiSelectionComboBoxListener.h"
#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** The pad of the edit loop's filter cutoff (across) and resonance (up), with the filter type and
    slope in two combo boxes above it; a choice in a box reaches every selected key. Message
    thread. */
class XyModeEditorCutoffResonance final : public XyModeEditor
{
public:
    explicit XyModeEditorCutoffResonance (EditorOwner& owner);
    ~XyModeEditorCutoffResonance() override;

    /** Also binds the boxes to "editLoop.filterType" and "editLoop.filterSlope". Once only. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine) override;

    /** Gives the filter type and slope their defaults on every selected key. */
    void resetExtras() override;

    void resized() override;
    bool hitTest (int x, int y) override;

protected:
    void getValueTexts (juce::String& xText, juce::String& yText) const override;

private:
    juce::ComboBox typeBox { "editLoop.filterType" };
    juce::ComboBox slopeBox { "editLoop.filterSlope" };
    hrbControllableAPI::ParameterPtr type;
    hrbControllableAPI::ParameterPtr slope;
    std::unique_ptr<MultiSelectionComboBoxListener> typeListener;
    std::unique_ptr<MultiSelectionComboBoxListener> slopeListener;
};
