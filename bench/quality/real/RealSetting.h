#pragma once

#include "bench/quality/StretchAdapter.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** One setting of the recorded-material run: a stretch and a pitch shift in semitones, fed in
    blocks of `blockFrames` input frames. */
struct RealSetting
{
    double stretch = 1.0;
    double semitones = 0.0;
    int blockFrames = 512;

    StretchSetting toStretchSetting() const;
    /** "x1.33 -7st b512", the form the tables print. */
    std::string label() const;

    /** The full grid: every time factor at 0 semitones, every shift at factor 1, the extremes
        combined, in 512-frame blocks; and the settings where block size matters most again in
        128-frame blocks. */
    static std::vector<RealSetting> grid();

    /** The four settings of the quick check: factors 2 and 1.33, -7 semitones at factor 1,
        factor 0.5. */
    static std::vector<RealSetting> quickGrid();
};
} // namespace vendril::quality
