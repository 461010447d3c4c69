#pragma once

#include "bench/quality/StretchAdapter.h"

#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace vendril::quality
{
/** Rubber Band Library in real-time mode, as a reference: its R2 ("faster") or R3 ("finer")
    engine, single-threaded, high-quality pitch shifting. The input is fed in the bench's blocks
    and the output drained after each one (one huge call returns only part of the output).

    In real-time mode the last window of input is never rendered on the final call (R3 returns
    about 4000 frames short), so finish() feeds silence, as a live stream would go on, until the
    output covers the whole input, and drops the output of that silence. */
class RubberBandAdapter : public StretchAdapter
{
public:
    enum class Engine
    {
        r2,
        r3
    };

    explicit RubberBandAdapter (Engine engine);
    ~RubberBandAdapter() override;

    std::string getName() const override;
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartPadFrames() const override;
    int getStartDelayFrames() const override;
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

private:
    void drain (PlanarAudio& output);
    void feed (const float* const* input, int numFrames, PlanarAudio& output);

    /** Output frames that belong to the input fed so far, start delay included. */
    long framesOwed() const;

    Engine engine;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    double stretch = 1.0;
    long framesFed = 0;
    long framesProduced = 0;
    std::vector<float> silence;
    std::vector<std::vector<float>> retrieved;
    std::vector<float*> retrievedPointers;
};
} // namespace vendril::quality
