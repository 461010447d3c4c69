#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/StretchEngineHandle.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/vector/VectorOps.h"
#include "tools/fuzz/EngineFuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Drives one time-stretch engine per input through any sequence of calls with any arguments: the
// input chooses the engine (a V3 type or a Pro-family mode), the rate, the channels and the
// creation block size, then the calls (see EngineFuzzInput.h). Besides the sanitizers, every call
// is checked against the engines' contract: only the statuses its operation allows, refused
// factors that are not positive finite numbers, nothing written behind the block (a guard zone
// follows the output) and finite output however hostile the input samples are.
namespace
{
using namespace enginefuzz;

// Frames handed over and frames asked for in one run, in all: still several blocks of the largest
// sizes, enough for an engine's first frame, steady state and flush. Four times as many let the
// slowest runs of the sanitized build take 4 s instead of 1.4 s; a typical run is mostly the
// engine's creation, which zeroes its buffers.
constexpr int inputBudget = 1 << 14;
constexpr long long outputBudget = 1 << 15;
constexpr int outputFrames = 2048; // the largest block the fuzzer lets an engine write
constexpr int guardFrames = 64;
constexpr float guardValue = 7.0e30f;
constexpr int maxFlushesPerOp = 8;
constexpr int maxOps = 256;

// A broken invariant: says which, then stops the run as a crash, so that libFuzzer keeps the input.
#define REQUIRE(condition) \
    ((condition) ? (void) 0 : (std::fprintf (stderr, "engine fuzzer: %s failed at line %d\n", #condition, __LINE__), __builtin_trap()))

bool usable (float factor)
{
    return std::isfinite (factor) && factor > 0.0f;
}

struct Buffers
{
    Buffers()
    {
        for (int c = 0; c < maxChannels; ++c)
        {
            input[c].resize (inputBudget);
            output[c].resize (outputFrames + guardFrames);
            in[c] = input[c].data();
            out[c] = output[c].data();
        }
    }

    void fillInput (int channels, int frames, std::uint32_t seed, Inject inject, int at)
    {
        std::uint32_t state = seed * 2654435761u + 1u;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                input[c][static_cast<size_t> (i)] = (static_cast<float> (state >> 8) / 16777216.0f - 0.5f) * 8.0f;
            }
        if (inject == noInjection || frames < 1)
            return;
        const float bad = inject == notANumber ? std::nanf ("") : (inject == plusInfinity ? INFINITY : -INFINITY);
        input[static_cast<size_t> (at % channels)][static_cast<size_t> (at % frames)] = bad;
    }

    void markOutput (int channels)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (output[c].begin(), output[c].end(), guardValue);
    }

    // The first `written` frames finite, nothing from `limit` on touched.
    void checkOutput (int channels, int written, int limit) const
    {
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < written; ++i)
                REQUIRE (std::isfinite (output[c][static_cast<size_t> (i)]));
            for (size_t i = static_cast<size_t> (limit); i < output[c].size(); ++i)
                REQUIRE (output[c][i] == guardValue);
        }
    }

    std::vector<float> input[maxChannels];
    std::vector<float> output[maxChannels];
    float* in[maxChannels] = {};
    float* out[maxChannels] = {};
};

class Session
{
public:
    Session (StretchEngineHandle& driven, int channelCount, int createdSize, bool anySize)
        : engine (driven), isV3 (driven.getFamily() == EngineFamily::v3), channels (channelCount), created (createdSize),
          blockSize (createdSize), takesAnySize (anySize)
    {
    }

    void run (Reader& reader, Buffers& buffers)
    {
        for (int ops = 0; ops < maxOps && ! reader.done(); ++ops)
            step (static_cast<Op> (reader.byte() % opCount), reader, buffers);
    }

private:
    // The most frames process or flush may write: the block size, or with size 0 the largest.
    int writeLimit() const { return blockSize > 0 ? blockSize : (isV3 ? created : 1024); }

    void step (Op op, Reader& reader, Buffers& buffers)
    {
        switch (op)
        {
            case setStretchPitch:
            {
                const float stretch = reader.f32();
                float pitch = reader.f32();
                const float requested = pitch;
                const int status = engine.setStretchPitch (stretch, &pitch, reader.byte() & 1);
                checkFactorStatus (status, usable (stretch) && usable (requested));
                REQUIRE (status != DspStatus::ok || usable (pitch));
                break;
            }
            case setStretchPitchAdjustStretch:
            {
                float stretch = reader.f32();
                const float pitch = reader.f32();
                const float requested = stretch;
                const int status = engine.setStretchPitchAdjustStretch (&stretch, pitch, reader.byte() & 1);
                checkFactorStatus (status, usable (requested) && usable (pitch));
                REQUIRE (status != DspStatus::ok || usable (stretch));
                break;
            }
            case setFormantFactor:
            {
                const float factor = reader.f32();
                checkFactorStatus (engine.setFormantFactor (factor), usable (factor));
                break;
            }
            case setEnvelopeOrder:
            {
                const int status = engine.setEnvelopeOrder (reader.i32());
                REQUIRE (status == DspStatus::ok || status == DspStatus::badArgument);
                break;
            }
            case setCoreOption:
            {
                const int status = engine.setCoreOption (reader.i32());
                REQUIRE (status == DspStatus::ok || status == DspStatus::optionRefused || status == DspStatus::badArgument);
                break;
            }
            case setCoreFlags:
            {
                const std::uint8_t flags = reader.byte();
                if (isV3)
                {
                    const int status = engine.setCoreFlags (flags & 1, flags & 2);
                    REQUIRE (status == DspStatus::ok || status == DspStatus::badArgument);
                }
                break;
            }
            case setOutputBlockSize:
                setSize (reader.i32());
                break;
            case process:
                processBlock (reader, buffers);
                break;
            case flush:
                flushBlocks (reader.byte() % maxFlushesPerOp + 1, buffers);
                break;
            case reset:
                REQUIRE (engine.reset() == DspStatus::ok);
                break;
            case getMaxFramesNeeded:
            {
                const float stretch = reader.f32();
                REQUIRE (engine.getMaxFramesNeeded (stretch, reader.f32()) >= -1);
                break;
            }
            case queries:
                REQUIRE (engine.getFramesNeeded() >= 0);
                engine.getBufferedOutputFrames();
                REQUIRE (std::isfinite (engine.getInputPosition()));
                break;
            case opCount:
                break;
        }
    }

    static void checkFactorStatus (int status, bool usableFactors)
    {
        REQUIRE (status == DspStatus::ok || status == DspStatus::badArgument);
        REQUIRE (usableFactors || status == DspStatus::badArgument);
    }

    void setSize (int requested)
    {
        // SOLO V3 takes any size: the fuzzer keeps within its buffers there.
        const int frames = takesAnySize && requested > outputFrames ? requested % (outputFrames + 1) : requested;
        const int need = engine.setOutputBlockSize (frames);
        REQUIRE (need >= -1);
        if (need < 0)
            return;
        const int limit = takesAnySize ? outputFrames : (isV3 ? created : 1024);
        REQUIRE (frames >= 0 && frames <= limit);
        blockSize = frames;
    }

    void processBlock (Reader& reader, Buffers& buffers)
    {
        const Feed feed = static_cast<Feed> (reader.byte() % feedCount);
        const int k = reader.u16();
        const std::uint8_t seed = reader.byte();
        const Inject inject = static_cast<Inject> (reader.byte() % injectCount);
        const int at = reader.u16();

        const int need = engine.getFramesNeeded();
        REQUIRE (need >= 0);
        long long frames = need;
        if (feed == needPlus)
            frames += k % 64;
        else if (feed == needMinus)
            frames -= k % 64;
        else if (feed == surplus)
            frames += 16LL * k;
        if (frames > inputLeft || outputLeft < writeLimit())
            return;
        const int count = static_cast<int> (frames);
        inputLeft -= std::max (count, 0);
        outputLeft -= writeLimit();

        buffers.fillInput (channels, std::max (count, 0), seed, inject, at);
        buffers.markOutput (channels);
        const int status = engine.process (buffers.in, count, buffers.out);
        if (isV3)
            REQUIRE (status == DspStatus::ok || status == DspStatus::badArgument);
        else
            REQUIRE (status == DspStatus::ok || status == DspStatus::badArgument || status == DspStatus::needsInput);
        REQUIRE (count >= 0 || status == DspStatus::badArgument);
        if (isV3 && count < need)
            REQUIRE (status == DspStatus::badArgument);
        buffers.checkOutput (channels, status == DspStatus::ok ? blockSize : 0, status == DspStatus::ok ? writeLimit() : 0);
    }

    void flushBlocks (int calls, Buffers& buffers)
    {
        for (int i = 0; i < calls && outputLeft >= writeLimit(); ++i)
        {
            outputLeft -= writeLimit();
            buffers.markOutput (channels);
            const int frames = engine.flush (buffers.out);
            REQUIRE (frames >= -1 && frames <= writeLimit());
            buffers.checkOutput (channels, std::max (frames, 0), frames < 0 ? 0 : writeLimit());
            if (frames < 0)
                return;
        }
    }

    StretchEngineHandle& engine;
    bool isV3;
    int channels;
    int created;
    int blockSize;
    bool takesAnySize;
    long long inputLeft = inputBudget;
    long long outputLeft = outputBudget;
};
} // namespace

// The vector level is chosen once, before the first engine is made, as every program does.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    selectVectorLevel (-1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Buffers buffers;
    Reader reader (data, size);
    const int row = reader.byte() % rowCount;
    const float rate = rates[reader.byte() % rateCount];
    const int channels = reader.byte() % maxChannels + 1;
    const int blockSize = reader.u16() % 1025;

    // The first rows are V3 types, the others Pro-family modes.
    const bool v3 = row < 3;
    StretchEngineHandle engine;
    const int status = StretchEngineHandle::make (engine, v3 ? EngineFamily::v3 : EngineFamily::pro, v3 ? v3Types[row] : proModes[row - 3],
                                                  blockSize, channels, rate);
    REQUIRE ((status == DspStatus::ok) == ! engine.isEmpty());
    if (engine.isEmpty())
        return 0;
    Session (engine, channels, blockSize, v3 && v3Types[row] == v3EngineSoloV3).run (reader, buffers);
    return 0;
}
