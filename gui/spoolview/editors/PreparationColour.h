#pragma once

#include "framework/api/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The bar colour of the editors whose parameters change how samples are prepared: dim while the
    edit loop is adjusting or rendering (its sample is being prepared again) or the mouse is held
    on the editor, else the highlight. Either flag may be absent. Message thread. */
juce::Colour preparationColour (const hrbControllableAPI::ParameterPtr& adjusting, const hrbControllableAPI::ParameterPtr& rendering,
                                bool mouseHeld);
