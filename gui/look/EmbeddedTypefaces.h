#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two embedded typefaces of the screens, family "Vendril Display", styles "Regular" and "Bold".
    Each is loaded from the program's resources on first use and shared until
    releaseEmbeddedTypefaces; the next request after that loads it again. A character the typeface
    lacks is taken from JUCE's default sans-serif typeface when it is first drawn. Message thread
    only. */
juce::Typeface::Ptr getRegularTypeface();
juce::Typeface::Ptr getBoldTypeface();

/** Drops the shared references; typefaces already handed out stay valid. */
void releaseEmbeddedTypefaces();
