#pragma once

#include <limits>
#include <vector>

namespace vendril::quality
{
/** A band of frequencies, in Hz; the whole spectrum by default. */
struct FrequencyBand
{
    double lowHz = 0.0;
    double highHz = std::numeric_limits<double>::infinity();
};

/** Mean power of a short stretch of a signal that does not depend on where the stretch cuts the
    periods of a low note: the mean of the squared magnitude of the analytic signal. A plain mean
    of x^2 over 20 ms of a 40 Hz kick reads up to 0.8 dB high or low depending on the phase at
    which the window starts, and a stretched output has other phases than its input (and is
    compared over 20 ms / stretch of it); the envelope reads such a tone to 0.2 dB. The analytic
    signal is computed over the window and `marginSeconds` either side (as far as the signal
    reaches), extended by its mirror image so the transform sees no jump at the ends. */
class EnvelopePower
{
public:
    static constexpr double marginSeconds = 0.05;

    explicit EnvelopePower (double sampleRate);

    /** Mean envelope power of samples[from, from + length) within `band`; the part outside the
        signal counts as silence. */
    double mean (const std::vector<double>& samples, long from, long length, FrequencyBand band = {}) const;

private:
    double sampleRate;
};
} // namespace vendril::quality
