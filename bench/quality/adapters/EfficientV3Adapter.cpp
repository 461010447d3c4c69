#include "bench/quality/adapters/EfficientV3Adapter.h"

#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace vendril::quality
{
namespace
{
constexpr int outputBlockFrames = 1024;
constexpr float playerMinFactor = 0.1f;
/** Silent blocks fed at the end are capped, so a stalled engine cannot hang the bench. */
constexpr int maxTailBlocks = 64;
} // namespace

void EfficientV3Adapter::EngineDeleter::operator() (CKelvaneProV3If* e) const
{
    destroyV3Engine (e);
}

EfficientV3Adapter::EfficientV3Adapter() : EfficientV3Adapter ("efficient-v3", v3EngineEfficientV3)
{
}

EfficientV3Adapter::EfficientV3Adapter (std::string engineName, int engineType) : name (std::move (engineName)), type (engineType)
{
}

EfficientV3Adapter::~EfficientV3Adapter() = default;

void EfficientV3Adapter::prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor)
{
    CKelvaneProV3If* made = nullptr;
    if (makeV3Engine (&made, outputBlockFrames, numChannels, static_cast<float> (sampleRate), type, playerMinFactor) != 0)
        throw std::runtime_error (name + ": engine refused the format");
    engine.reset (made);
    float pitch = static_cast<float> (pitchFactor);
    if (engine->setStretchPitch (static_cast<float> (stretchFactor), &pitch, false) != 0)
        throw std::runtime_error (name + ": engine refused the factors");
    stretch = stretchFactor;
    framesFed = framesProduced = 0;
    pending = PlanarAudio (numChannels, 0);
    block.assign (static_cast<size_t> (numChannels), std::vector<float> (outputBlockFrames));
    blockPointers.clear();
    for (auto& channel : block)
        blockPointers.push_back (channel.data());
    inputPointers.assign (static_cast<size_t> (numChannels), nullptr);
}

void EfficientV3Adapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    framesFed += numFrames;
    pending.append (input, numFrames);
    runBlocks (output);
}

void EfficientV3Adapter::runBlocks (PlanarAudio& output)
{
    int used = 0;
    for (int need = engine->setOutputBlockSize (outputBlockFrames); used + need <= pending.getNumFrames();
         need = engine->setOutputBlockSize (outputBlockFrames))
    {
        for (size_t c = 0; c < inputPointers.size(); ++c)
            inputPointers[c] = pending.channel (static_cast<int> (c)) + used;
        if (engine->process (inputPointers.data(), need, blockPointers.data()) != 0)
            throw std::runtime_error (name + ": process refused its input");
        used += need;
        deliver (outputBlockFrames, output);
    }
    pending.dropFront (used);
}

void EfficientV3Adapter::deliver (int frames, PlanarAudio& output)
{
    output.append (blockPointers.data(), frames);
    framesProduced += frames;
}

void EfficientV3Adapter::finish (PlanarAudio& output)
{
    const long owed = std::lround (static_cast<double> (framesFed) * stretch);
    // The input left over is shorter than one block's need: complete it with silence.
    for (int tail = 0; tail < maxTailBlocks && framesProduced < owed && pending.getNumFrames() > 0; ++tail)
    {
        pending.appendSilence (outputBlockFrames);
        runBlocks (output);
    }
    for (int flushed = engine->flush (blockPointers.data()); flushed > 0 && framesProduced < owed;
         flushed = engine->flush (blockPointers.data()))
        deliver (flushed, output);
    if (framesProduced > owed)
        output.truncate (output.getNumFrames() - static_cast<int> (framesProduced - owed));
}
} // namespace vendril::quality
