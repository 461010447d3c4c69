#pragma once

#include <vector>

namespace vendril::test
{
/** Independent reference transforms in the packed real-spectrum layout: a naive DFT in long
    double up to 4096 points, FFTW in double precision above. */
struct DftOracle
{
    /** The unscaled forward transform X[k] = Σ x[j] · e^(−2πi·jk/n), packed. */
    static std::vector<double> forward (const std::vector<float>& samples);

    /** The unscaled inverse x[j] = Σ X[k] · e^(+2πi·jk/n) over the whole Hermitian spectrum of a
        packed spectrum. */
    static std::vector<double> inverse (const std::vector<float>& packed);

    static constexpr int largestNaiveSize = 4096;
};

/** √(Σ (actual − reference)²) / √(Σ reference²). */
double relativeRmsError (const float* actual, const std::vector<double>& reference);
} // namespace vendril::test
