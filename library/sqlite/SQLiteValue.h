#pragma once

#include <juce_core/juce_core.h>

#include <variant>

/** A value bound to a statement parameter: an integer or a text. */
using SQLiteValue = std::variant<juce::int64, juce::String>;
