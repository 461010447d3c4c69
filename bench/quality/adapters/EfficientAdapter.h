#pragma once

#include "bench/quality/StretchAdapter.h"

#include <memory>
#include <vector>

class CKelvaneProIf;

namespace vendril::quality
{
/** A Pro-family engine: "Efficient" (Pro mode 2, or the identical mode 3 under "efficient-mode3"),
    or SOLO ("solo", mode 4; "solo-resampled", mode 5), as the player drives it: blocks of 1024 output frames, each fed exactly the input frames the engine
    asks for; flush at the end. */
class EfficientAdapter : public StretchAdapter
{
public:
    explicit EfficientAdapter (int mode);
    ~EfficientAdapter() override;

    std::string getName() const override;
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

private:
    struct EngineDeleter
    {
        void operator() (CKelvaneProIf* engine) const;
    };

    void runBlocks (PlanarAudio& output);
    void deliver (int frames, PlanarAudio& output);

    int mode;
    std::unique_ptr<CKelvaneProIf, EngineDeleter> engine;
    double stretch = 1.0;
    long framesFed = 0;
    long framesProduced = 0;
    PlanarAudio pending;
    std::vector<std::vector<float>> block;
    std::vector<float*> blockPointers;
    std::vector<float*> inputPointers;
};
} // namespace vendril::quality
