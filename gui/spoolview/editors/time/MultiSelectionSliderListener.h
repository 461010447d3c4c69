#pragma once

#include "gui/spoolview/editors/time/ContinuousIncrementalSlider.h"

class EditorOwner;

/** Carries a slider gesture's result to the other selected keys: the slider itself writes the edit
    loop's parameter while it is dragged; when the gesture ends, this listener gives every other
    selected key the same value and, for a parameter that changes how samples are prepared, marks
    every selected key as adjusting. Message thread. */
class MultiSelectionSliderListener final : public ContinuousIncrementalSlider::SliderListener
{
public:
    MultiSelectionSliderListener (EditorOwner& owner, bool markAdjusting);

    void sliderValueChanged (ContinuousIncrementalSlider& slider) override;

private:
    EditorOwner& owner;
    const bool markAdjusting;
};
