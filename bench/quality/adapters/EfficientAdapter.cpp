#include "bench/quality/adapters/EfficientAdapter.h"

#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"

#include <cmath>
#include <stdexcept>

namespace vendril::quality
{
namespace
{
constexpr int outputBlockFrames = 1024;
/** Silent blocks fed at the end are capped, so a stalled engine cannot hang the bench. */
constexpr int maxTailBlocks = 64;
} // namespace

void EfficientAdapter::EngineDeleter::operator() (CKelvaneProIf* e) const
{
    destroyProEngine (&e);
}

EfficientAdapter::EfficientAdapter (int engineMode) : mode (engineMode)
{
}

EfficientAdapter::~EfficientAdapter() = default;

std::string EfficientAdapter::getName() const
{
    switch (mode)
    {
        case proEngineEfficient: return "efficient";
        case proEngineSolo: return "solo";
        case proEngineSoloResampled: return "solo-resampled";
        default: return "efficient-mode" + std::to_string (mode);
    }
}

void EfficientAdapter::prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor)
{
    CKelvaneProIf* made = nullptr;
    if (makeProEngine (&made, outputBlockFrames, numChannels, static_cast<float> (sampleRate), mode) != 0)
        throw std::runtime_error (getName() + ": engine refused the format");
    engine.reset (made);
    float pitch = static_cast<float> (pitchFactor);
    if (engine->setStretchPitch (static_cast<float> (stretchFactor), &pitch, false) != 0)
        throw std::runtime_error (getName() + ": engine refused the factors");
    stretch = stretchFactor;
    framesFed = framesProduced = 0;
    pending = PlanarAudio (numChannels, 0);
    block.assign (static_cast<size_t> (numChannels), std::vector<float> (outputBlockFrames));
    blockPointers.clear();
    for (auto& channel : block)
        blockPointers.push_back (channel.data());
    inputPointers.assign (static_cast<size_t> (numChannels), nullptr);
}

void EfficientAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    framesFed += numFrames;
    pending.append (input, numFrames);
    runBlocks (output);
}

void EfficientAdapter::runBlocks (PlanarAudio& output)
{
    int used = 0;
    for (int need = engine->setOutputBlockSize (outputBlockFrames); used + need <= pending.getNumFrames();
         need = engine->setOutputBlockSize (outputBlockFrames))
    {
        for (size_t c = 0; c < inputPointers.size(); ++c)
            inputPointers[c] = pending.channel (static_cast<int> (c)) + used;
        if (engine->process (inputPointers.data(), need, blockPointers.data()) != 0)
            throw std::runtime_error (getName() + ": process gave no block for the frames it asked for");
        used += need;
        deliver (outputBlockFrames, output);
    }
    pending.dropFront (used);
}

void EfficientAdapter::deliver (int frames, PlanarAudio& output)
{
    output.append (blockPointers.data(), frames);
    framesProduced += frames;
}

void EfficientAdapter::finish (PlanarAudio& output)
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
