/*
 * Formats a setting for display, turning the pitch ratio into signed semitones: 12 x log2 (1.5) =
 * 7.02 prints as "+7.0st".
 */
#include "bench/quality/StretchAdapter.h"

#include <cmath>
#include <cstdio>

namespace vendril::quality
{
std::string StretchSetting::label() const
{
    char text[32];
    std::snprintf (text, sizeof (text), "x%.2f %+.1fst", stretch, 12.0 * std::log2 (pitch));
    return text;
}
} // namespace vendril::quality
