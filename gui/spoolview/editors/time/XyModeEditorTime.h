#pragma once

#include "gui/spoolview/editors/time/ContinuousIncrementalSlider.h"
#include "gui/spoolview/editors/time/LabeledComboBox.h"
#include "gui/spoolview/editors/time/MultiSelectionSliderListener.h"
#include "gui/spoolview/editors/time/TimeXYEditorLookAndFeel.h"
#include "gui/spoolview/editors/xy/MultiSelectionButtonListener.h"
#include "gui/spoolview/editors/xy/MultiSelectionComboBoxListener.h"
#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** How the edit loop follows the tempo: the loop's tempo and its resampling factor, each as a box
    and as a slider, the stretching algorithm, the play mode, the factor's snap mode and a "Sync"
    switch between synchronised mode (tempo and factor snap to their choices) and free mode (any
    value, typed or dragged). The factor shown is coarse × fine of the edit loop; only a factor
    chosen in the FACTOR box or on the factor slider is written back into the coarse factor, within
    the coarse factor's range. Free mode switches on by itself when the fine factor leaves 1 by
    more than 0.005 or the factor leaves its choices. Draws no pad. Message thread. */
class XyModeEditorTime final : public XyModeEditor, public juce::ChangeListener
{
public:
    /** Beyond this distance of the fine factor from 1 the loop no longer follows the choices. */
    static constexpr double fineThreshold = 0.005;

    explicit XyModeEditorTime (EditorOwner& owner);
    ~XyModeEditorTime() override;

    /** Binds the boxes, the switch and the sliders and listens to the parameters they show. Once
        only. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine) override;

    /** Algorithm, play mode, free mode, tempo and snap mode take their defaults on every selected
        key. */
    void resetExtras() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** The editor's own factor, coarse × fine. */
    hrbControllableAPI::Parameter& getFactor() const { return *factor; }

    LabeledComboBox& getAlgorithmBox() { return algorithmBox; }
    LabeledComboBox& getPlayModeBox() { return playModeBox; }
    LabeledComboBox& getSnapModeBox() { return snapModeBox; }
    LabeledComboBox& getTempoBox() { return tempoBox; }
    LabeledComboBox& getFactorBox() { return factorBox; }
    juce::TextButton& getSyncButton() { return syncButton; }
    ContinuousIncrementalSlider& getTempoSlider() { return tempoSlider; }
    ContinuousIncrementalSlider& getFactorSlider() { return factorSlider; }

private:
    void resamplingChanged();
    void factorChanged();
    /** A factor chosen in the FACTOR box or on the factor slider becomes factor / fine in the
        coarse factor of every selected key, within the coarse factor's range. Only these two
        write it: the editor's own product may have been clamped to the factor's range, and the
        slider's switch between grid and track may round it. */
    void writeCoarseFromFactor();
    /** Follows a press, drag or double click on the factor slider into the coarse factor. */
    void followFactorSlider (const juce::MouseEvent& event);
    void modesChanged();
    void freeModeChanged();
    /** The parameter whose host gesture a press on one of the sliders brackets; null elsewhere. */
    hrbControllableAPI::Parameter* gestureParameter (const juce::MouseEvent& event) const;
    void listen (hrbControllableAPI::Parameter* parameter);

    hrbControllableAPI::ParameterPtr freeMode;
    std::unique_ptr<MultiSelectionButtonListener> freeModeListener;
    hrbControllableAPI::ParameterPtr stretchType;
    std::unique_ptr<MultiSelectionComboBoxListener> stretchTypeListener;
    hrbControllableAPI::ParameterPtr effectType;
    std::unique_ptr<MultiSelectionComboBoxListener> effectTypeListener;
    hrbControllableAPI::ParameterPtr snapMode;
    std::unique_ptr<MultiSelectionComboBoxListener> snapModeListener;
    LabeledComboBox algorithmBox { "ALGORITHM" };
    LabeledComboBox playModeBox { "PLAY MODE" };
    LabeledComboBox snapModeBox { "SNAP MODE" };
    juce::TextButton syncButton { "Sync" };
    hrbControllableAPI::ParameterPtr tempo;
    std::unique_ptr<MultiSelectionComboBoxListener> tempoBoxListener;
    std::unique_ptr<MultiSelectionSliderListener> tempoSliderListener;
    LabeledComboBox tempoBox { "TEMPO" };
    LabeledComboBox factorBox { "FACTOR" };
    const hrbControllableAPI::ParameterPtr factor;
    TimeXYEditorLookAndFeel look;
    ContinuousIncrementalSlider tempoSlider;
    ContinuousIncrementalSlider factorSlider;
};
