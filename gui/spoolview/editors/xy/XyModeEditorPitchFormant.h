#pragma once

#include "gui/spoolview/editors/xy/MultiSelectionComboBoxListener.h"
#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** The pad of the edit loop's formant factor (across, logarithmic; the middle snaps to the
    original formants) and pitch in semitones (up), with a strip on the right for the fine pitch.
    Both change how the sample is prepared: the rings dim while it is prepared again or the mouse
    is held, and a release marks every selected key as adjusting. Also holds the hidden box of the
    stretch engine's mode, whose choice reaches every selected key. Message thread. */
class XyModeEditorPitchFormant final : public XyModeEditor
{
public:
    explicit XyModeEditorPitchFormant (EditorOwner& owner);
    ~XyModeEditorPitchFormant() override;

    /** Also takes "editLoop.adjusting", "editLoop.rendering" and the fine pitch (listened to,
        recorded) and binds the hidden box to "editLoop.kelvaneProcMode". Once only. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine) override;

    /** Gives the fine pitch and the engine mode their defaults on every selected key. */
    void resetExtras() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    void paintPad (juce::Graphics& g, float padSize, float padOrigin) override;
    juce::Colour getBarColour() const override;
    void getValueTexts (juce::String& xText, juce::String& yText) const override;

private:
    juce::Rectangle<float> getFineStrip() const;
    float getNormalizedFine() const;

    hrbControllableAPI::ParameterPtr adjusting;
    hrbControllableAPI::ParameterPtr rendering;
    hrbControllableAPI::ParameterPtr fine;
    std::unique_ptr<hrbControllableAPI::AutomationNormalizer> fineNormalizer;
    double fineMinimum = 0.0, fineMaximum = 1.0;
    bool fineMode = false;
    hrbControllableAPI::ParameterPtr engineMode;
    juce::ComboBox engineModeBox;
    std::unique_ptr<MultiSelectionComboBoxListener> engineModeListener;
};
