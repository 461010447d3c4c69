#pragma once

#include "bench/quality/StretchAdapter.h"

#include <memory>
#include <string>
#include <vector>

class CKelvaneProV3If;

namespace vendril::quality
{
/** The "Efficient V3" engine (V3 type 1) as the player drives it: blocks of 1024 output frames,
    each fed exactly the input frames the engine asks for; flush at the end. Other V3 types are
    driven the same way under their own names. */
class EfficientV3Adapter : public StretchAdapter
{
public:
    EfficientV3Adapter();
    ~EfficientV3Adapter() override;

    std::string getName() const override { return name; }
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

protected:
    /** A V3 engine of `type` under `name`. */
    EfficientV3Adapter (std::string name, int type);

private:
    struct EngineDeleter
    {
        void operator() (CKelvaneProV3If* engine) const;
    };

    void runBlocks (PlanarAudio& output);
    void deliver (int frames, PlanarAudio& output);

    std::string name;
    int type;
    std::unique_ptr<CKelvaneProV3If, EngineDeleter> engine;
    double stretch = 1.0;
    long framesFed = 0;
    long framesProduced = 0;
    PlanarAudio pending;
    std::vector<std::vector<float>> block;
    std::vector<float*> blockPointers;
    std::vector<float*> inputPointers;
};
} // namespace vendril::quality
