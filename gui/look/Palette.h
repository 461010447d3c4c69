#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The seven colours every screen draws with: a dark style with one orange highlight. Written as
    ARGB literals so that no rounding of a computed colour can move them. */
namespace Palette
{
/** The orange of every accent. */
inline const juce::Colour highlightColour { 0xffff5c00 };

/** The orange darkened by 0.4 (each channel divided by 1.4, truncated). */
inline const juce::Colour highlightDimColour { 0xffb64100 };

/** The orange at a quarter of full alpha (63 of 255). */
inline const juce::Colour highlightBrightColour { 0x3fff5c00 };

inline const juce::Colour greyColour { 0xffb5b5b5 };

/** Text in grey; the same value as greyColour, kept apart so text can change on its own. */
inline const juce::Colour greyTextColour { 0xffb5b5b5 };

/** Panels and dialogs. */
inline const juce::Colour panelColour { 0xff262626 };

/** Behind everything: the main component and the screens. */
inline const juce::Colour backgroundColour { 0xff0d0d0d };
} // namespace Palette
