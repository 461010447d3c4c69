#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The artwork of the main component, drawn by code at its native sizes: the publisher's word mark
    (287 × 27), the product logo (208 × 31) and the product icon (31 × 27). Each runs across its
    image's whole width, so that it fills the place it is fitted into. Each call draws a new
    image. */
namespace Artwork
{
juce::Image makeWordMark();
juce::Image makeProductLogo();
juce::Image makeIcon();
} // namespace Artwork
