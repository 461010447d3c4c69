#pragma once

#include "framework/api/ValueConverter.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** The text a converter makes of a number; expects the conversion to succeed. */
template <typename Number>
juce::String show (const hrbControllableAPI::ValueConverter& converter, Number number)
{
    juce::String text;
    EXPECT_EQ (converter.convert (number, text), 0) << number;
    return text;
}

/** The number a converter reads from a text; expects the conversion to succeed. */
template <typename Number>
Number read (const hrbControllableAPI::ValueConverter& converter, const juce::String& text)
{
    Number number {};
    EXPECT_EQ (converter.convert (text, number), 0) << text;
    return number;
}
} // namespace vendril::test
