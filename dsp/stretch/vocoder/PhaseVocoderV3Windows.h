#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

/** The windows of the V3 phase vocoder and the rules by which they follow the time ratio.

    Analysis: a Hamming window raised to the 4th power below ratio 1.5 and to the 3rd from 1.5
    (longer hops need the sharper window). Synthesis: for strong compression (ratio below 0.75) an
    asymmetric window with a steep rise and a short fall, which keeps onsets from smearing
    backwards; otherwise a copy of the analysis window. Both switch with some hysteresis against
    the ratio in use, so a ratio moving inside one band never rebuilds them.

    init allocates; everything else works in place. */
class PhaseVocoderV3Windows
{
public:
    static constexpr float sharperAnalysisRatio = 1.5f;
    static constexpr float asymmetricSynthesisRatio = 0.75f;
    static constexpr int longAnalysisPower = 4;
    static constexpr int shortAnalysisPower = 3;

    static constexpr int mobileLongAnalysisPower = 2;

    /** Allocates and builds the cosine table for frames of frameLength samples. The mobile shape
        raises the Hamming window to the 2nd power below ratio 1.5 (in place of the 4th) and
        always synthesises with a copy of the analysis window. */
    void init (int frameLength, bool mobileShape = false);

    /** Builds the windows that ratio x needs, given the ratio in use (0 when nothing is in use
        yet); keeps each window whose band the change does not leave. Returns true when either
        window was rebuilt (the window product is then rebuilt too). */
    bool update (float x, float ratioInUse);

    /** How much an onset frame must be amplified so that its first synthesis hop carries the
        energy that the whole falling half of the window would. */
    float onsetGain (int synthesisHop) const;

    /** The same share taken of the window product, which is what the overlap-add normalisation
        divides by: an onset frame amplified by it, among frames that hold silence before it,
        comes out at the level of its input over its first synthesis hop. */
    float startOnsetGain (int synthesisHop) const;

    const float* analysis() const noexcept { return windows[0]; }
    const float* synthesis() const noexcept { return windows[1]; }
    const float* product() const noexcept { return windows[2]; }

    /** The Hamming power of the analysis window (for tests and diagnostics). */
    int analysisPower() const noexcept { return builtAnalysisPower; }
    bool synthesisIsAsymmetric() const noexcept { return asymmetricSynthesis; }

private:
    float fallingHalfOverFirstHop (const float* window, int synthesisHop) const;
    void buildAnalysis (int power);
    void buildAsymmetricSynthesis();

    int frameLength = 0;
    int longPower = longAnalysisPower;
    bool compressedSynthesis = true;
    int builtAnalysisPower = 0;
    bool asymmetricSynthesis = false;
    CTBuffer<float> cosineTable; // cos(2 pi i / (N - 1))
    CTBuffer<float> windows; // analysis, synthesis, product
};
