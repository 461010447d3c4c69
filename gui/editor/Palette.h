#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The colours of the screens. */
namespace Palette
{
/** Behind everything: the main component and the screens. */
inline const juce::Colour backgroundColour { 13, 13, 13 };

/** Panels and dialogs. */
inline const juce::Colour panelColour { 38, 38, 38 };

/** Headings and the accents of the product. */
inline const juce::Colour highlightColour { 255, 92, 0 };
} // namespace Palette
