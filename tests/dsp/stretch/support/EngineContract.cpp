/*
 * Lets one set of contract tests run against both engine families. engineRows lists the engines
 * with the function that builds each one, makeEngine calls it, and HandleEngine forwards the
 * ContractEngine calls to the handle it owns. A Feeder then asks the engine how much input it
 * needs, processes one block and moves on through the signal. render repeats this until the input
 * runs out and then flushes the engine, collecting the output of both stages.
 */
#include "tests/dsp/stretch/support/EngineContract.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/StretchEngineHandle.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/stretch/engines/v3/CKelvaneProCore.h"
#include "dsp/stretch/engines/v3/CKelvaneProV3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace enginecontract
{
namespace
{
/** An engine of either family, driven through its handle. */
class HandleEngine final : public ContractEngine
{
public:
    explicit HandleEngine (StretchEngineHandle made) : engine (std::move (made)) {}

    int process (float** in, int inFrames, float** out) override { return engine.process (in, inFrames, out); }
    int getFramesNeeded() override { return engine.getFramesNeeded(); }
    int setOutputBlockSize (int frames) override { return engine.setOutputBlockSize (frames); }
    int getMaxFramesNeeded (float stretch, float pitch) override { return engine.getMaxFramesNeeded (stretch, pitch); }
    int setStretchPitch (float stretch, float* pitch) override { return engine.setStretchPitch (stretch, pitch, false); }
    int setStretchPitchAdjustStretch (float* stretch, float pitch) override
    {
        return engine.setStretchPitchAdjustStretch (stretch, pitch, false);
    }
    int setFormantFactor (float factor) override { return engine.setFormantFactor (factor); }
    int reset() override { return engine.reset(); }
    int flush (float** out) override { return engine.flush (out); }
    // Zero here can also mean that the engine has no CKelvaneProCore and so keeps no such count.
    long long exhaustedFrames() const override { return proCore() != nullptr ? proCore()->getExhaustedFrames() : 0; }
    long long droppedFrames() const override { return proCore() != nullptr ? proCore()->getDroppedFrames() : 0; }

private:
    // A dynamic_cast of a null pointer gives null, so an engine of another kind ends as null here
    // and needs no check of the family.
    const CKelvaneProCore* proCore() const
    {
        auto* v3 = dynamic_cast<CKelvaneProV3*> (engine.getV3Engine());
        return v3 != nullptr ? dynamic_cast<const CKelvaneProCore*> (&v3->getCore()) : nullptr;
    }

    StretchEngineHandle engine;
};

// Clears `made` first, so a failed call leaves it null and not holding an earlier engine. Channels
// and block size swap places between this signature and StretchEngineHandle::make.
template <EngineFamily family, int mode>
int makeHandle (std::unique_ptr<ContractEngine>& made, int channels, int maxBlockSize, float sampleRate)
{
    made.reset();
    StretchEngineHandle engine;
    const int status = StretchEngineHandle::make (engine, family, mode, maxBlockSize, channels, sampleRate);
    if (! engine.isEmpty())
        made = std::make_unique<HandleEngine> (std::move (engine));
    return status;
}

// Family and mode are fixed at compile time, which gives all engines the same plain function
// pointer type for the table.
template <int mode>
constexpr auto makePro = &makeHandle<EngineFamily::pro, mode>;

template <int type>
constexpr auto makeV3 = &makeHandle<EngineFamily::v3, type>;
} // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Infinity as the factor product means that the row sets no limit.
const std::vector<EngineRow>& engineRows()
{
    constexpr float proProduct = StretchLimits::maxFactorProduct;
    constexpr float anyProduct = std::numeric_limits<float>::infinity();
    constexpr auto pro = Family::pro;
    constexpr auto v3 = Family::v3;
    static const std::vector<EngineRow> rows {
        { "ProV3", makeV3<v3EngineProV3>, anyProduct, v3 },
        { "EfficientV3", makeV3<v3EngineEfficientV3>, anyProduct, v3 },
        { "MobileV3", makeV3<v3EngineMobileV3>, anyProduct, v3 },
        { "MobileV3Type7", makeV3<7>, anyProduct, v3 },
        { "SoloV3", makeV3<v3EngineSoloV3>, anyProduct, v3, true, true },
        { "Pro", makePro<proEnginePro>, proProduct, pro },
        { "Transient", makePro<proEngineTransient>, proProduct, pro },
        { "Efficient", makePro<proEngineEfficient>, proProduct, pro },
        { "EfficientMode3", makePro<proEngineEfficientAlternative>, proProduct, pro },
        { "Solo", makePro<proEngineSolo>, proProduct, pro, true },
        { "SoloResampled", makePro<proEngineSoloResampled>, proProduct, pro, true },
    };
    return rows;
}

// On failure this records a test failure and still returns, with a null pointer if nothing was
// built, so callers must check before they use it.
std::unique_ptr<ContractEngine> makeEngine (const EngineRow& row, int channels, int maxBlockSize, float sampleRate)
{
    std::unique_ptr<ContractEngine> engine;
    EXPECT_EQ (row.make (engine, channels, maxBlockSize, sampleRate), DspStatus::ok) << row.name << ", " << channels << " channels";
    return engine;
}

// The engine gets the address of the local copy of pitch, so anything it writes there does not
// reach the caller.
int setFactors (ContractEngine& engine, float stretch, float pitch)
{
    return engine.setStretchPitch (stretch, &pitch);
}

// Even channels carry noise plus a 311 Hz tone and odd ones a 523 Hz sine, so swapped or mixed
// channels change the result.
v3test::Channels testSignal (int frames, int channels)
{
    auto noise = v3test::whiteNoise (frames, 77, 0.2f);
    const auto tone = v3test::sine (frames, 311.0, 44100.0, 0.3f);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] += tone[i];
    const auto second = v3test::sine (frames, 523.0, 44100.0);
    v3test::Channels signal;
    for (int c = 0; c < channels; ++c)
        signal.push_back (c % 2 == 0 ? noise : second);
    return signal;
}

// Keeps references to the engine and the source, so both must outlive the Feeder. The pointers in
// `out` stay valid because `block` is never resized, and it holds at least one frame even for a
// block size of 0.
Feeder::Feeder (ContractEngine& driven, const v3test::Channels& source, int blockSize)
    : engine (driven), input (source), block (source.size(), std::vector<float> (static_cast<size_t> (std::max (blockSize, 1)))),
      in (source.size()), out (source.size()), size (blockSize)
{
    for (size_t c = 0; c < block.size(); ++c)
        out[c] = block[c].data();
}

// Returns false, leaving status untouched, when the engine reports an error or wants more input
// than remains. Read status only after true.
bool Feeder::next (int& status)
{
    const int total = static_cast<int> (input[0].size());
    int need = engine.setOutputBlockSize (size);
    if (need < 0 || position + need > total)
        return false;
    // The last block takes the remainder too short for another one. With 1200 frames and a need of
    // 500, the blocks are 500 and then 700.
    if (position + 2 * need > total)
        need = total - position;
    for (size_t c = 0; c < input.size(); ++c)
    {
        in[c] = const_cast<float*> (input[c].data()) + position;
        // NaN marks frames the engine has not written, which blockWritten looks for afterwards. A
        // NaN produced by the engine counts as unwritten too.
        std::fill (block[c].begin(), block[c].end(), std::numeric_limits<float>::quiet_NaN());
    }
    status = engine.process (in.data(), need, out.data());
    position += need;
    return true;
}

bool Feeder::blockWritten() const
{
    for (const auto& channel : block)
        for (const float x : channel)
            if (std::isnan (x))
                return false;
    return true;
}

// `frames` must lie between 0 and the block length, as the copy runs from the start of the block
// without a check.
void Feeder::appendTo (v3test::Channels& output, int frames) const
{
    output.resize (block.size());
    for (size_t c = 0; c < block.size(); ++c)
        output[c].insert (output[c].end(), block[c].begin(), block[c].begin() + frames);
}

v3test::Channels render (ContractEngine& engine, const v3test::Channels& input, int blockSize, std::vector<int>* flushed, size_t* processed,
                         const std::function<void (int block)>& beforeBlock)
{
    v3test::Channels output;
    Feeder feeder (engine, input, blockSize);
    for (int block = 0, status = 0;; ++block)
    {
        // Also runs before the attempt that finds no more input, so it is called once more than
        // there are blocks.
        if (beforeBlock)
            beforeBlock (block);
        if (! feeder.next (status))
            break;
        EXPECT_EQ (status, DspStatus::ok);
        feeder.appendTo (output, blockSize);
    }
    if (processed != nullptr)
        *processed = output.empty() ? 0 : output[0].size();
    // A negative return ends the flush, while zero frames does not. That negative value is
    // recorded in `flushed` as well. The guard stops an engine that never reports the end.
    for (int guard = 0; guard < 10000; ++guard)
    {
        const int frames = engine.flush (feeder.outputs());
        if (flushed != nullptr)
            flushed->push_back (frames);
        if (frames < 0)
            break;
        feeder.appendTo (output, frames);
    }
    return output;
}

void PrintTo (const RowSetting& setting, std::ostream* os)
{
    *os << setting.engine << " x" << setting.stretch << " " << setting.semitones << " st";
}

// GoogleTest names cannot hold signs or decimal points, so values are written in hundredths and
// the sign as a word: stretch 1.25 at -3 semitones ends in X125Down300.
std::string settingName (const ::testing::TestParamInfo<RowSetting>& info)
{
    const auto& c = info.param;
    auto number = [] (float v) { return std::to_string (static_cast<int> (std::lround (std::abs (v) * 100.0f))); };
    return c.engine + "X" + number (c.stretch) + (c.semitones < 0.0f ? "Down" : "Up") + number (c.semitones);
}

v3test::Channels renderByName (const std::string& engine, const v3test::Channels& input, float stretch, float semitones)
{
    const auto& rows = engineRows();
    const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.name == engine; });
    if (row == rows.end())
    {
        ADD_FAILURE() << "no engine row " << engine;
        return {};
    }
    auto made = makeEngine (*row);
    // Semitones become a pitch ratio, 12 giving 2 and -12 giving 0.5. The -1 sends an engine that
    // could not be built down the same failure path as refused factors, and the caller gets an
    // empty result.
    const int status = made != nullptr ? setFactors (*made, stretch, std::pow (2.0f, semitones / 12.0f)) : -1;
    if (status != 0)
    {
        ADD_FAILURE() << engine << " refused x" << stretch << " " << semitones << " st";
        return {};
    }
    return render (*made, input, 512);
}
} // namespace enginecontract
