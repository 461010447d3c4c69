/*
 * Shows that the handle is a thin owner around two engine families. A hand-written engine whose
 * answers can be told apart proves that each call and its arguments arrive, and its deletion
 * counter follows ownership through moves and remakes. A table then makes real engines through the
 * handle and checks which of the two family accessors is filled.
 */
#include "dsp/stretch/engines/StretchEngineHandle.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/V3EngineFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The engine handle: which factory a family and mode reach, what a refused make leaves, and that
// every engine is destroyed exactly once however handles are moved and made again.
namespace
{
/** A Pro-family engine that counts its deletions and answers each call with a mark of its own. */
class HandleCountingEngine final : public CKelvaneProIf
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the engine. The tests
    // declare it before the handles for that reason.
    explicit HandleCountingEngine (int& deletionCount) : deletions (deletionCount) {}
    ~HandleCountingEngine() override { ++deletions; }

    // The answer is built from the argument, so a handle that called the right method with the
    // wrong frame count would be noticed: 40 frames must give 41.
    int process (float**, int inFrames, float**) override { return inFrames + 1; }
    int getFramesNeeded() override { return 7; }
    int setOutputBlockSize (int frames) override { return 2 * frames; }
    int getMaxFramesNeeded (float, float) override { return 99; }
    // Writes through the pointer as well as returning a value, which shows that the handle passes
    // on the caller's own address and not a copy of the factor.
    int setStretchPitchAdjustStretch (float* stretch, float, bool) override
    {
        *stretch = 3.0f;
        return 0;
    }
    int setStretchPitch (float, float* pitch, bool) override
    {
        *pitch = 0.5f;
        return 0;
    }
    int reset() override { return 11; }
    int flush (float**) override { return 13; }
    int getBufferedOutputFrames() override { return 17; }
    int setCoreOption (int option) override { return option + 19; }
    int setFormantFactor (float) override { return 23; }
    int setEnvelopeOrder (int order) override { return order + 29; }
    double getInputPosition() override { return 31.5; }

private:
    int& deletions;
};

TEST (StretchEngineHandle, ForwardsEveryCallToTheEngineItHolds)
{
    int deletions = 0;
    // The handle becomes the owner: the test never deletes the engine itself.
    StretchEngineHandle handle (new HandleCountingEngine (deletions));
    float stretch = 1.0f, pitch = 1.0f;
    EXPECT_EQ (handle.process (nullptr, 40, nullptr), 41);
    EXPECT_EQ (handle.getFramesNeeded(), 7);
    EXPECT_EQ (handle.setOutputBlockSize (64), 128);
    EXPECT_EQ (handle.getMaxFramesNeeded (1.0f, 1.0f), 99);
    EXPECT_EQ (handle.setStretchPitchAdjustStretch (&stretch, 1.0f, false), 0);
    EXPECT_EQ (stretch, 3.0f);
    EXPECT_EQ (handle.setStretchPitch (1.0f, &pitch, false), 0);
    EXPECT_EQ (pitch, 0.5f);
    EXPECT_EQ (handle.reset(), 11);
    EXPECT_EQ (handle.flush (nullptr), 13);
    EXPECT_EQ (handle.getBufferedOutputFrames(), 17);
    EXPECT_EQ (handle.setCoreOption (1), 20);
    EXPECT_EQ (handle.setFormantFactor (2.0f), 23);
    EXPECT_EQ (handle.setEnvelopeOrder (1), 30);
    EXPECT_EQ (handle.getInputPosition(), 31.5);
    // The Pro family has no core flags: refused, and nothing reaches the engine.
    EXPECT_EQ (handle.setCoreFlags (true, false), DspStatus::badArgument);
    // Still zero while the handle is alive, so none of the calls above replaced or dropped the
    // engine.
    EXPECT_EQ (deletions, 0);
}

// Two counting engines are made, so the count must end at 2: one goes at the move assignment, the
// other at the refused make.
TEST (StretchEngineHandle, DestroysEachEngineOnceThroughMovesAndRemakes)
{
    // The inner block makes the three handles go out of scope before the last count is read.
    int deletions = 0;
    {
        StretchEngineHandle first (new HandleCountingEngine (deletions));
        StretchEngineHandle second (std::move (first));
        EXPECT_TRUE (first.isEmpty());
        EXPECT_FALSE (second.isEmpty());

        StretchEngineHandle third (new HandleCountingEngine (deletions));
        // Afterwards `third` owns the first engine, which began in `first` and passed through
        // `second`, and both of those are empty.
        third = std::move (second);
        EXPECT_EQ (deletions, 1) << "the engine third held goes when another is moved in";

        // Making into a holding handle destroys its engine first, even when the make is refused.
        EXPECT_EQ (StretchEngineHandle::make (third, EngineFamily::pro, proEnginePro, 128, 2, 100.0f), DspStatus::badSampleRate);
        EXPECT_EQ (deletions, 2);
        EXPECT_TRUE (third.isEmpty());
    }
    // All three handles were empty when they were destroyed, so the count must not rise again. A 3
    // here would mean a double deletion.
    EXPECT_EQ (deletions, 2);
}

struct HandleMakeCase
{
    std::string name;
    EngineFamily family;
    int mode;
    int blockSize;
    // Matters to the V3 family only: 0.0 is refused in the V3 row and accepted in the
    // \"Efficient\" row of the Pro family.
    float minFactor;
    int expected;
};

class StretchEngineHandleMake : public ::testing::TestWithParam<HandleMakeCase>
{
};

TEST_P (StretchEngineHandleMake, ReachesTheFamilysFactory)
{
    const auto& row = GetParam();
    StretchEngineHandle handle;
    // Stops the test on a wrong status, since the checks below depend on whether the handle holds
    // an engine.
    ASSERT_EQ (StretchEngineHandle::make (handle, row.family, row.mode, row.blockSize, 2, 44100.0f, row.minFactor), row.expected);
    if (row.expected != DspStatus::ok)
    {
        // A refused make must leave neither accessor filled, so a caller who asks for either
        // engine gets null.
        EXPECT_TRUE (handle.isEmpty());
        EXPECT_EQ (handle.getProEngine(), nullptr);
        EXPECT_EQ (handle.getV3Engine(), nullptr);
        return;
    }
    const bool v3 = row.family == EngineFamily::v3;
    EXPECT_EQ (handle.getFamily(), row.family);
    EXPECT_EQ (handle.getV3Engine() != nullptr, v3);
    EXPECT_EQ (handle.getProEngine() != nullptr, ! v3);
    // Above the creation size a V3 engine refuses a block; the Pro family takes up to 1024 frames.
    EXPECT_EQ (handle.setOutputBlockSize (row.blockSize + 1) < 0, v3);
    // For a Pro row the call above has just changed the size, for example to 513 in the \"Solo\"
    // row, so this also shows that the size can be set back. The answer is positive because a
    // fresh engine still needs input.
    EXPECT_GT (handle.setOutputBlockSize (row.blockSize), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, StretchEngineHandleMake,
    ::testing::Values (HandleMakeCase { "ProV3", EngineFamily::v3, v3EngineProV3, 128, 0.1f, DspStatus::ok },
                       HandleMakeCase { "MobileV3", EngineFamily::v3, v3EngineMobileV3, 256, 0.1f, DspStatus::ok },
                       HandleMakeCase { "V3MinFactorRefused", EngineFamily::v3, v3EngineEfficientV3, 128, 0.0f, DspStatus::badArgument },
                       HandleMakeCase { "Efficient", EngineFamily::pro, proEngineEfficient, 128, 0.0f, DspStatus::ok },
                       HandleMakeCase { "Solo", EngineFamily::pro, proEngineSolo, 512, 0.1f, DspStatus::ok },
                       HandleMakeCase { "ProModeUnknown", EngineFamily::pro, 6, 128, 0.1f, DspStatus::badArgument },
                       HandleMakeCase { "ProBlockTooLarge", EngineFamily::pro, proEnginePro, 1025, 0.1f, DspStatus::badArgument }),
    [] (const auto& testCase) { return testCase.param.name; });
} // namespace
