/*
 * Converts a bench setting into the stretcher's own terms and a table label, and lists the
 * settings that the full and quick runs go through.
 */
#include "bench/quality/real/RealSetting.h"

#include <cmath>
#include <cstdio>

namespace vendril::quality
{
StretchSetting RealSetting::toStretchSetting() const
{
    // Twelve semitones double the ratio, so -7 gives 2^(-7/12), about 0.667. The block size is not
    // part of the result.
    return { stretch, std::exp2 (semitones / 12.0) };
}

std::string RealSetting::label() const
{
    char text[48];
    std::snprintf (text, sizeof (text), "x%.2f %+gst b%d", stretch, semitones, blockFrames);
    return text;
}

std::vector<RealSetting> RealSetting::grid()
{
    std::vector<RealSetting> settings;
    for (const double stretch : { 0.5, 0.75, 0.9, 1.0, 1.1, 1.33, 2.0 })
        settings.push_back ({ stretch, 0.0, 512 });
    for (const double semitones : { -7.0, -3.0, 3.0, 7.0 })
        settings.push_back ({ 1.0, semitones, 512 });
    // Naming std::pair in the first entry gives the bare braces after it their type.
    for (const auto& [stretch, semitones] : { std::pair { 2.0, -7.0 }, { 0.5, 7.0 }, { 1.33, 3.0 }, { 0.75, -3.0 } })
        settings.push_back ({ stretch, semitones, 512 });
    for (const auto& [stretch, semitones] : { std::pair { 1.0, 0.0 }, { 2.0, 0.0 }, { 0.5, 0.0 }, { 1.0, -7.0 } })
        settings.push_back ({ stretch, semitones, 128 });
    return settings;
}

std::vector<RealSetting> RealSetting::quickGrid()
{
    // Each of these is also in grid(), so quick rows can be compared with a full run's.
    return { { 2.0, 0.0, 512 }, { 1.33, 0.0, 512 }, { 1.0, -7.0, 512 }, { 0.5, 0.0, 512 } };
}
} // namespace vendril::quality
