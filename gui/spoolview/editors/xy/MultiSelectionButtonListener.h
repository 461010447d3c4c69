#pragma once

#include "framework/api/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class EditorOwner;

/** Carries a toggle button's state to every selected key: a click writes the button's toggle
    state into the parameter of the edit loop and of every other selected key. Message thread. */
class MultiSelectionButtonListener final : public juce::Button::Listener
{
public:
    MultiSelectionButtonListener (EditorOwner& owner, hrbControllableAPI::Parameter& parameter);

    void buttonClicked (juce::Button* button) override;

private:
    EditorOwner& owner;
    const hrbControllableAPI::ParameterPtr parameter;
};
