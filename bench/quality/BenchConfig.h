#pragma once

namespace vendril::quality
{
/** The fixed conditions every engine is measured under, in one place. */
struct BenchConfig
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int channels = 2;

    /** Input frames handed to an adapter per call. */
    static constexpr int blockFrames = 1024;

    /** Seed of every generated noise; the inputs are identical from run to run. */
    static constexpr unsigned signalSeed = 12345;
};
} // namespace vendril::quality
