#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace vendril::test
{
/** Channels within ±1: JUCE 7 rounds alpha where older code truncated. */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    const auto off = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > 1; };
    if (off (actual.getAlpha(), expected.getAlpha()) || off (actual.getRed(), expected.getRed())
        || off (actual.getGreen(), expected.getGreen()) || off (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

/** The colour the button's inner gradient gives pixel row y at its centre over the button's frame:
    JUCE interpolates gradients between premultiplied colours. */
inline juce::Colour innerGradientAt (juce::Colour top, juce::Colour bottom, int height, int y)
{
    const auto t = ((float) y + 0.5f - 3.0f) / ((float) height - 9.0f);
    const auto alpha = top.getFloatAlpha() + (bottom.getFloatAlpha() - top.getFloatAlpha()) * t;
    const auto frame = juce::Colour (0xff1a1a1a);
    const auto channel = [&] (float (juce::Colour::*of)() const noexcept) {
        const auto from = (top.*of)() * top.getFloatAlpha(), to = (bottom.*of)() * bottom.getFloatAlpha();
        return from + (to - from) * t + (frame.*of)() * (1.0f - alpha);
    };
    return juce::Colour::fromFloatRGBA (channel (&juce::Colour::getFloatRed), channel (&juce::Colour::getFloatGreen),
                                        channel (&juce::Colour::getFloatBlue), 1.0f);
}
} // namespace vendril::test
