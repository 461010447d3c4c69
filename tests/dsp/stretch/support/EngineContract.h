#pragma once

#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace enginecontract
{
/** The engine contract suite drives every engine through this small interface, so that one table
    of factory rows covers the Pro family (CKelvaneProIf) and the V3 engines (CKelvaneProV3If). */
class ContractEngine
{
public:
    virtual ~ContractEngine() = default;

    virtual int process (float** in, int inFrames, float** out) = 0;
    virtual int getFramesNeeded() = 0;
    virtual int setOutputBlockSize (int frames) = 0;
    virtual int getMaxFramesNeeded (float stretch, float pitch) = 0;
    virtual int setStretchPitch (float stretch, float* pitch) = 0;
    virtual int setStretchPitchAdjustStretch (float* stretch, float pitch) = 0;
    virtual int setFormantFactor (float factor) = 0;
    virtual int reset() = 0;
    virtual int flush (float** out) = 0;
    /** Frames that ended without output because an inner stage ran dry; engines without such a
        stage report 0. */
    virtual long long exhaustedFrames() const { return 0; }
    /** Input frames an inner buffer dropped; engines without one report 0. */
    virtual long long droppedFrames() const { return 0; }
};

/** The two engine families differ where the interfaces say so. A process call with less input than
    the frame need: the Pro family keeps the input and waits (-1), the V3 engines refuse the call
    (5000003). The largest output block: 1024 frames in the Pro family, the creation size in the V3
    engines. */
enum class Family
{
    pro,
    v3
};

/** One row of the suite: a name and a factory for its mode or type, which takes the channel count,
    the largest block size and the sample rate; the largest stretch x pitch product the engine takes
    (the Pro family refuses products above 10, the V3 engines have no upper limit). */
struct EngineRow
{
    std::string name;
    /** The factory's status; the engine in `made` when it is DspStatus::ok, else null. */
    int (*make) (std::unique_ptr<ContractEngine>& made, int channels, int maxBlockSize, float sampleRate);
    float maxProduct = std::numeric_limits<float>::infinity();
    Family family = Family::v3;
    /** SOLO (pure PSOLA) differs in two documented ways. It takes every factor pair within 1/128 .. 128
        unchanged, so its frame need grows with pitch / stretch (67712 frames for the first
        block at stretch 0.25, pitch 8, over 34000 later), and input beyond its capacity of 41
        frame sizes is refused. */
    bool solo = false;
    /** SOLO V3 takes any output block size, beyond the creation size too. */
    bool anyBlockSize = false;
};

/** Rows print as their name in test failures. */
inline void PrintTo (const EngineRow& row, std::ostream* os)
{
    *os << row.name;
}

/** Every engine the suite covers, one row per mode. */
const std::vector<EngineRow>& engineRows();

/** A row's test name: its engine's name. */
inline std::string rowName (const ::testing::TestParamInfo<EngineRow>& info)
{
    return info.param.name;
}

/** The player's output block. */
inline constexpr int playerBlock = 128;

/** The sample rate of the suite's rows unless a test says otherwise. */
inline constexpr float defaultRate = 44100.0f;

/** The row's engine, its creation checked with a gtest expectation. */
std::unique_ptr<ContractEngine> makeEngine (const EngineRow& row, int channels = 2, int maxBlockSize = 1024, float sampleRate = defaultRate);

/** setStretchPitch with a pitch passed by value. */
int setFactors (ContractEngine& engine, float stretch, float pitch);

/** Noise and a 311 Hz tone on the first channel, a 523 Hz sine on the second; further channels
    repeat the two. */
v3test::Channels testSignal (int frames, int channels = 2);

/** Feeds an engine in the player's order: block size, then exactly the reported need. The output
    block is filled with NaN before each call, so that an unwritten sample shows. */
class Feeder
{
public:
    Feeder (ContractEngine& driven, const v3test::Channels& source, int blockSize);

    /** One block; false when the input is used up. status receives process's result. A block
        after which the input could not feed another takes all that is left, as at the end of a
        loop. */
    bool next (int& status);
    bool blockWritten() const;
    void appendTo (v3test::Channels& output, int frames) const;
    float** outputs() { return out.data(); }

private:
    ContractEngine& engine;
    const v3test::Channels& input;
    v3test::Channels block;
    std::vector<float*> in, out;
    int size;
    int position = 0;
};

/** Everything an engine gives for a signal at the factors in force: blocks, then the flush until
    -1. flushed receives the flush results, processed the frames the blocks gave before the flush;
    beforeBlock, when given, is called with each block's index before the block is asked for. */
v3test::Channels render (ContractEngine& engine, const v3test::Channels& input, int blockSize, std::vector<int>* flushed = nullptr,
                         size_t* processed = nullptr, const std::function<void (int block)>& beforeBlock = {});

/** A factory row at one setting: the parameter of a test that runs a table of them. */
struct RowSetting
{
    std::string engine;
    float stretch;
    float semitones;
};

void PrintTo (const RowSetting& setting, std::ostream* os);

/** The setting as a test's name: the row, "X" and the stretch, "Up" or "Down" and the shift, both
    in hundredths. */
std::string settingName (const ::testing::TestParamInfo<RowSetting>& info);

/** Everything the row named `engine` gives for a stereo signal stretched by `stretch` and shifted
    by `semitones`, in blocks of 512 (empty when there is no such row or the factors are refused,
    with a gtest failure). */
v3test::Channels renderByName (const std::string& engine, const v3test::Channels& input, float stretch, float semitones);
} // namespace enginecontract
