#include "tests/support/OnsetGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vendril::test
{
namespace
{
/** The squared change from the sample before, summed over the channels. */
double changeEnergy (const juce::AudioBuffer<float>& audio, int sample)
{
    double energy = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const double change = audio.getSample (channel, sample) - audio.getSample (channel, sample - 1);
        energy += change * change;
    }
    return energy;
}

constexpr int historyWindows = 10;
constexpr double floorEnergy = 1.0e-6;
} // namespace

std::vector<int> findOnsets (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto window = juce::roundToInt (0.001 * sampleRate), refractory = juce::roundToInt (0.05 * sampleRate);
    std::vector<double> energies;
    for (int start = 1; start + window <= audio.getNumSamples(); start += window)
    {
        double energy = 0.0;
        for (int i = start; i < start + window; ++i)
            energy += changeEnergy (audio, i);
        energies.push_back (energy / window);
    }

    std::vector<int> onsets;
    double lastJump = 0.0; // the rise of the last onset over the windows before it
    for (int w = 0; w < (int) energies.size(); ++w)
    {
        double before = floorEnergy;
        for (int h = juce::jmax (0, w - historyWindows); h < w; ++h)
            before = juce::jmax (before, energies[(size_t) h]);

        if (energies[(size_t) w] <= onsetJump * before)
            continue;

        // The first sample of the window whose own change jumps so: the window's mean does, so
        // one does, and the onset is placed to the sample, not to the window.
        auto position = 1 + w * window;
        while (changeEnergy (audio, position) <= onsetJump * before)
            ++position;

        // Within the 50 ms of one event, the steepest rise is its attack: a faint rise a few
        // milliseconds ahead of it (a stretch's pre-echo, a flam's soft first stroke) does not
        // place the event.
        const double jump = energies[(size_t) w] / before;
        if (onsets.empty() || position - onsets.back() >= refractory)
        {
            onsets.push_back (position);
            lastJump = jump;
        }
        else if (jump > lastJump)
        {
            onsets.back() = position;
            lastJump = jump;
        }
    }
    return onsets;
}

double onsetJumpNear (const juce::AudioBuffer<float>& audio, double sampleRate, int position, double toleranceSeconds)
{
    const auto window = juce::roundToInt (0.001 * sampleRate), tolerance = juce::roundToInt (toleranceSeconds * sampleRate);
    const auto first = position - tolerance - historyWindows * window, end = position + tolerance + window;
    jassert (first >= 1 && end <= audio.getNumSamples());

    // Sums of the change energy from first: the energy of any window is a difference of two.
    std::vector<double> sums (1, 0.0);
    for (int sample = first; sample < end; ++sample)
        sums.push_back (sums.back() + changeEnergy (audio, sample));
    const auto windowEnergy = [&] (int start) { return (sums[(size_t) (start + window - first)] - sums[(size_t) (start - first)]) / window; };

    double largest = 0.0;
    for (int start = position - tolerance; start <= position + tolerance; ++start)
    {
        double before = floorEnergy;
        for (int h = 1; h <= historyWindows; ++h)
            before = juce::jmax (before, windowEnergy (start - h * window));
        largest = juce::jmax (largest, windowEnergy (start) / before);
    }
    return largest;
}

void expectOnsetsOnGrid (const juce::AudioBuffer<float>& audio, double sampleRate, double spacingSeconds, double toleranceSeconds)
{
    const auto spacing = spacingSeconds * sampleRate, tolerance = toleranceSeconds * sampleRate;
    const auto points = (int) (audio.getNumSamples() / spacing);
    ASSERT_GT (points, 0) << "the audio is shorter than one grid step";

    std::vector<int> onsetsNear ((size_t) points + 1, 0);
    for (const auto onset : findOnsets (audio, sampleRate))
    {
        const auto nearest = (int) std::lround (onset / spacing);
        if (std::abs (onset - nearest * spacing) <= tolerance)
            ++onsetsNear[(size_t) nearest];
        else
            ADD_FAILURE() << "an onset off the grid at " << onset / sampleRate << " s";
    }

    for (int point = 0; point < points; ++point)
        EXPECT_EQ (onsetsNear[(size_t) point], 1) << "onsets at grid point " << point << " (" << point * spacingSeconds << " s)";
}
} // namespace vendril::test
