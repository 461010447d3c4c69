#pragma once

#include "dsp/stretch/buffers/CBuffSrc.h"
#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/engines/v3/CKelvaneV3Direct.h"

#include <cstdint>
#include <memory>

/** The block layer of a V3 engine: turns the frame driver into fixed output blocks. It keeps the
    caller's unconsumed input and the produced, undelivered output in ring-buffer sources,
    estimates the input each block needs, drops the engine's latency from the start of the
    output after a reset, and serves flush, input position and buffered-output queries.

    init allocates; nothing else does. No locks: the caller serialises calls. */
class CKelvaneV3
{
public:
    CKelvaneV3 (std::unique_ptr<CKelvaneCoreBase> core, int maxBlockSize, int channels);
    virtual ~CKelvaneV3() = default;

    CKelvaneV3 (const CKelvaneV3&) = delete;
    CKelvaneV3& operator= (const CKelvaneV3&) = delete;

    /** Sizes every source and buffer. DspStatus::ok or DspStatus::outOfMemory. */
    int init();

    /** Consumes inFrames input frames (all of them: what the block does not need is kept for the
        next) and writes exactly one output block. DspStatus::badArgument with nothing consumed when
        inFrames is below the frame need, or when the input buffer could not hold it together
        with what it holds already: input is refused whole, never dropped. Never allocates. */
    int process (float* const* in, int inFrames, float* const* out);
    int getFramesNeeded();
    /** -1 (nothing changes) for a size above the creation size or below 0; else the frame need. */
    int setOutputBlockSize (int frames);
    /** The input the first block of the largest size needs at the smallest factor: the input
        buffer's size. Stable for the engine's life. */
    int getMaxFramesNeeded() const noexcept { return maxFramesNeeded; }
    /** DspStatus::badArgument (the factors in force stay) for factors the core refuses, for a
        stretch below the minimum factor, whose need getMaxFramesNeeded would not bound, and for a
        product above V3EngineLimits::maxFactorProduct. */
    int setStretchPitch (float stretch, float* pitch, bool keepPosition);
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition);
    int reset();
    /** After the last input: full blocks while output remains, then one partial block with its
        true length, then -1. The stream's whole output keeps the duration law: it ends at the
        stretch times the input handed over (each frame at the stretch in force when it came).
        Never allocates. */
    int flush (float* const* out);
    int getBufferedOutputFrames() const { return outputSource.getHeldFrames(); }
    int setCoreOption (int option) { return direct.setCoreOption (option); }
    int setUpperFrequency (float hertz) { return direct.setUpperFrequency (hertz); }
    std::int64_t getInputPosition() const;
    int setCoreFlags (bool first, bool second) { return direct.setCoreFlags (first, second); }

    CKelvaneCoreBase& getCore() noexcept { return direct.getCore(); }
    int getMaxOutputBlockSize() const noexcept { return maxOutputBlockSize; }
    int getHeldInputFrames() const noexcept { return inputSource.getHeldFrames(); }

private:
    int computeMaxFramesNeeded();
    bool servesFactors (float stretch, float pitch) const;
    void storeFactors (float stretch, float pitch);
    void appendProduced (int frames);
    bool readInput (int frames);
    void drainInputForFlush();

    CKelvaneV3Direct direct;
    int outputBlockSize;
    int maxOutputBlockSize;
    int skipCount = 0;
    int framesNeeded = 0;
    int channels;
    bool firstCall = true;
    bool inputDrained = false;
    float stretch = 1.0f;
    float pitch = 1.0f;
    int maxFramesNeeded = 0;
    double outputOwed = 0.0; // the stream's output length by the duration law so far
    long long outputDelivered = 0;
    CBuffSrc inputSource;
    CBuffSrc outputSource;
    CTBuffer<float> workBuffer;
};
