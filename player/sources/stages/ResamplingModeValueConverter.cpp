/*
 * Translates between mode numbers and names with two mirrored chains of comparisons over one
 * shared set of strings.
 */
#include "player/sources/stages/ResamplingModeValueConverter.h"

namespace hrbControllableAudio
{
namespace
{
struct ModeNames
{
    const juce::String variSpeed { "Vari-Speed" }, sliced { "Sliced" }, looped { "Looped" }, pitchSpeed { "Pitch-Speed" };
};

/** Made once and never changed, so every thread may read them. */
const ModeNames& names()
{
    // A function-local static is initialised once even if several threads make the first call
    // together.
    static const ModeNames instance;
    return instance;
}
} // namespace

int ResamplingModeValueConverter::convert (const int& source, juce::String& target) const
{
    const auto& n = names();
    // looped needs no test because it ends the chain: 2 and 7 both give "Looped".
    target = source == variSpeed ? n.variSpeed : source == sliced   ? n.sliced
                                             : source == pitchSpeed ? n.pitchSpeed
                                                                    : n.looped;
    return 0;
}

int ResamplingModeValueConverter::convert (const juce::String& source, int& target) const
{
    const auto& n = names();
    // The comparison is exact, so "sliced" in lower case falls through to 2.
    target = source == n.variSpeed ? variSpeed : source == n.sliced   ? sliced
                                             : source == n.pitchSpeed ? pitchSpeed
                                                                      : looped;
    return 0;
}
} // namespace hrbControllableAudio
