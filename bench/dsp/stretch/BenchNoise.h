#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vendril::bench
{
/** `frames` samples of uniform white noise in [-0.5, 0.5), the same for the same seed, so that
    runs of a benchmark measure the same input. */
inline std::vector<float> uniformNoise (int frames, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> samples (static_cast<size_t> (frames));
    for (auto& sample : samples)
        sample = uniform (random);
    return samples;
}
} // namespace vendril::bench
