/*
 * Tests the FFT objects as their callers use them: creation and its argument checks, the packed
 * spectrum format, windowing, zero padding, in-place use and destruction. The fixture tests run
 * through each level's operation table; others call the portable functions or the factory
 * templates directly, one of them with a stub class whose set-up fails. Creation reports bad
 * arguments by status but a failed allocation by exception, and in both cases it must leave a null
 * pointer and no memory behind. The window tables at the end are checked on their own at four
 * points.
 */
#include "dsp/vector/fft/ChrbfFFTGen.h"
#include "dsp/vector/fft/FftFactory.h"
#include "dsp/vector/fft/FftWindow.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>
#include <memory>

namespace
{
using vendril::test::expectSameFloats;
using vendril::test::randomFloats;

class FftObject : public vendril::test::AtEveryLevel
{
protected:
    // A null pointer means the test made no object or already destroyed it; destroying it again
    // would report badArgument.
    void TearDown() override
    {
        if (fft != nullptr)
        {
            EXPECT_EQ (ops().destroyFft (&fft), DspStatus::ok);
        }
    }

    // Replaces the fixture's pointer without freeing what it held, so call it once per test or
    // destroy in between.
    ChrbfFFT_If* make (int blockLength, int zeroPad = 1, int window = FftWindowType::rectangular)
    {
        EXPECT_EQ (ops().createFft (&fft, blockLength, zeroPad, window), DspStatus::ok);
        return fft;
    }

    ChrbfFFT_If* fft = nullptr;
};

TEST_P (FftObject, CreationValidatesItsArguments)
{
    struct Request
    {
        // status is the value creation is expected to return.
        int blockLength, zeroPad, window, status;
    };
    // The block length times the padding factor must be a power of two, so 12 fails and so does 4
    // with factor 3. The shortest block is 4, and window types run from 0 to 7. In the last row
    // the product is 2 to the power 40, which no longer fits an int and must be caught before it
    // wraps.
    const Request requests[] = {
        { 8, 1, 0, DspStatus::ok },
        { 4, 1, 0, DspStatus::ok },
        { 4096, 1, 0, DspStatus::ok },
        { 8, 4, 7, DspStatus::ok },
        { 12, 1, 0, DspStatus::badArgument },
        { 2, 1, 0, DspStatus::badArgument },
        { 0, 1, 0, DspStatus::badArgument },
        { -8, 1, 0, DspStatus::badArgument },
        { 4, 3, 0, DspStatus::badArgument },
        { 4, 0, 0, DspStatus::badArgument },
        { 4, -2, 0, DspStatus::badArgument },
        { 8, 1, -1, DspStatus::badArgument },
        { 8, 1, 8, DspStatus::badArgument },
        { 1 << 20, 1 << 20, 0, DspStatus::badArgument },
    };
    ChrbfFFT_If* const notNull = make (8);
    for (const auto& r : requests)
    {
        SCOPED_TRACE (::testing::Message() << r.blockLength << ", " << r.zeroPad << ", " << r.window);
        // Starts as a live pointer so that a refused creation has to reset it to null, not merely
        // leave it alone.
        ChrbfFFT_If* made = notNull;
        EXPECT_EQ (ops().createFft (&made, r.blockLength, r.zeroPad, r.window), r.status);
        EXPECT_EQ (made == nullptr, r.status != DspStatus::ok);
        if (made != nullptr)
        {
            EXPECT_EQ (ops().destroyFft (&made), DspStatus::ok);
        }
    }
    EXPECT_EQ (ops().createFft (nullptr, 8, 1, 0), DspStatus::badArgument);
}

// The first call sets the pointer to null, which is how the second one recognises that there is
// nothing to destroy.
TEST_P (FftObject, DestroyingTwiceIsRefusedTheSecondTime)
{
    make (8);
    EXPECT_EQ (ops().destroyFft (&fft), DspStatus::ok);
    EXPECT_EQ (fft, nullptr);
    EXPECT_EQ (ops().destroyFft (&fft), DspStatus::badArgument);
    EXPECT_EQ (ops().destroyFft (nullptr), DspStatus::badArgument);
}

// Shows the packed layout for 8 points: bin 0, then bin 4, then the real and imaginary parts of
// bins 1, 2 and 3. Bins 0 and 4 are purely real, so they share the first two places.
TEST_P (FftObject, ImpulsesGiveTheirKnownSpectra)
{
    make (8);
    std::vector<float> impulse { 1, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<float> spectrum (8);
    fft->forward (spectrum.data(), impulse.data());
    expectSameFloats (spectrum.data(), { 1, 1, 1, 0, 1, 0, 1, 0 }, 2);

    // An impulse delayed by one sample turns bin k by −k · 45 degrees. Bin 4 becomes −1, bin 1
    // becomes h − ih with h = √0.5, and bin 2 becomes −i, which also fixes the sign of the
    // exponent.
    impulse = { 0, 1, 0, 0, 0, 0, 0, 0 };
    fft->forward (spectrum.data(), impulse.data());
    const float h = std::sqrt (0.5f);
    EXPECT_NEAR (spectrum[0], 1.0f, 1e-6);
    EXPECT_NEAR (spectrum[1], -1.0f, 1e-6);
    EXPECT_NEAR (spectrum[2], h, 1e-6);
    EXPECT_NEAR (spectrum[3], -h, 1e-6);
    EXPECT_NEAR (spectrum[4], 0.0f, 1e-6);
    EXPECT_NEAR (spectrum[5], -1.0f, 1e-6);
}

// Bin 0 is the sum 15, bin 2 the alternating sum −5, and bin 1 is (1 − 4) + i(8 − 2). The inverse
// does not scale, so the samples come back multiplied by 4.
TEST_P (FftObject, FourPointsInClosedForm)
{
    make (4);
    const std::vector<float> x { 1.0f, 2.0f, 4.0f, 8.0f };
    std::vector<float> spectrum (4);
    fft->forward (spectrum.data(), x.data());
    expectSameFloats (spectrum.data(), { 15.0f, 1.0f - 2.0f + 4.0f - 8.0f, 1.0f - 4.0f, 8.0f - 2.0f });

    std::vector<float> back (4);
    fft->inverse (back.data(), spectrum.data());
    expectSameFloats (back.data(), { 4.0f, 8.0f, 16.0f, 32.0f });
}

TEST_P (FftObject, InPlaceEqualsOutOfPlaceAndLeavesTheInput)
{
    make (256);
    const std::vector<float> samples = randomFloats (5, 256, -1.0f, 1.0f);
    const std::vector<float> copy = samples;
    std::vector<float> spectrum (256);
    fft->forward (spectrum.data(), samples.data());
    EXPECT_EQ (samples, copy);

    std::vector<float> inPlace = samples;
    fft->forward (inPlace.data(), inPlace.data());
    // Compared exactly, not within a tolerance: both modes must do the same arithmetic in the same
    // order.
    EXPECT_EQ (inPlace, spectrum);

    std::vector<float> back (256);
    fft->inverse (back.data(), spectrum.data());
    std::vector<float> backInPlace = spectrum;
    fft->inverse (backInPlace.data(), backInPlace.data());
    EXPECT_EQ (backInPlace, back);
}

// The object must multiply by the same floats that buildWindow produces, since its spectrum has to
// equal that of a block windowed by the caller exactly.
TEST_P (FftObject, WindowIsAppliedBeforeTheTransform)
{
    const int length = 64;
    make (length, 1, FftWindowType::hann);
    ChrbfFFT_If* plain = nullptr;
    ASSERT_EQ (ops().createFft (&plain, length, 1, FftWindowType::rectangular), DspStatus::ok);

    std::vector<float> window (length);
    buildWindow (window.data(), length, FftWindowType::hann);
    const std::vector<float> samples = randomFloats (6, length, -1.0f, 1.0f);
    std::vector<float> windowed = samples;
    for (int i = 0; i < length; ++i)
        windowed[std::size_t (i)] *= window[std::size_t (i)];

    std::vector<float> viaObject (length), viaCaller (length);
    fft->forward (viaObject.data(), samples.data());
    plain->forward (viaCaller.data(), windowed.data());
    EXPECT_EQ (viaObject, viaCaller);
    ops().destroyFft (&plain);
}

// Only 8 samples are read, but 16 values are written: the output needs the block length times the
// padding factor. The spectrum must equal that of a 16-point object given the block followed by
// zeros.
TEST_P (FftObject, ZeroPaddingTransformsThePaddedBlock)
{
    make (8, 2);
    ChrbfFFT_If* full = nullptr;
    ASSERT_EQ (ops().createFft (&full, 16, 1, 0), DspStatus::ok);

    const std::vector<float> block = randomFloats (7, 8, -1.0f, 1.0f);
    std::vector<float> padded (16, 0.0f);
    std::copy (block.begin(), block.end(), padded.begin());

    std::vector<float> spectrum (16), expected (16);
    fft->forward (spectrum.data(), block.data());
    full->forward (expected.data(), padded.data());
    EXPECT_EQ (spectrum, expected);
    ops().destroyFft (&full);
}

TEST_P (FftObject, TransformsAllocateNothing)
{
    make (1024);
    std::vector<float> data = randomFloats (8, 1024, -1.0f, 1.0f);
    // Runs once before the counters exist, so that only repeated transforms are measured.
    fft->forward (data.data(), data.data());

    const vendril::test::ScopedAllocationCount heap;
    const vendril::test::ScopedDspMemory dspMemory;
    fft->forward (data.data(), data.data());
    fft->inverse (data.data(), data.data());
    EXPECT_EQ (heap.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

// Another object's transform runs between the two calls on the first, so a result that depended on
// earlier calls or on shared working memory would differ.
TEST_P (FftObject, SecondObjectOfTheSameSizeGivesIdenticalOutput)
{
    make (512);
    ChrbfFFT_If* second = nullptr;
    ASSERT_EQ (ops().createFft (&second, 512, 1, 0), DspStatus::ok);
    const std::vector<float> samples = randomFloats (9, 512, -1.0f, 1.0f);
    std::vector<float> a (512), b (512), again (512);
    fft->forward (a.data(), samples.data());
    second->forward (b.data(), samples.data());
    fft->forward (again.data(), samples.data());
    EXPECT_EQ (a, b);
    EXPECT_EQ (a, again);
    ops().destroyFft (&second);
}

TEST_P (FftObject, AnAllocationFailureAtAnyStepThrowsAndLeaksNothing)
{
    bool made = false;
    // The number of allocations may differ between levels, so the loop lets one more succeed each
    // time until creation works. If it never does within 16 passes, the final check on made fails
    // rather than the test ending unnoticed.
    for (int succeeding = 0; succeeding < 16 && ! made; ++succeeding)
    {
        SCOPED_TRACE (succeeding);
        // Created anew in each pass, so the count of successful requests and of live blocks starts
        // from zero.
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (succeeding);
        try
        {
            EXPECT_EQ (ops().createFft (&fft, 1024, 1, FftWindowType::hann), DspStatus::ok);
            made = true;
            EXPECT_EQ (ops().destroyFft (&fft), DspStatus::ok);
        }
        catch (const std::bad_alloc&)
        {
            EXPECT_EQ (fft, nullptr);
        }
        // Holds after both outcomes: a failed creation has returned its blocks, and a successful
        // one was destroyed above.
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
    EXPECT_TRUE (made);
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (FftObject);

// Each level must recognise its own objects, at a small and a larger size. A refusal has to leave
// the pointer as it was, because the level that made the object still has to destroy it.
TEST (FftDestruction, EveryLevelRefusesTheObjectsOfTheOthers)
{
    for (const auto& maker : builtVectorLevels())
    {
        // Creating an object runs that level's code, which this processor may not be able to
        // execute.
        if (! vendril::test::processorRuns (maker))
            continue;
        for (int size : { 8, 1024 })
        {
            ChrbfFFT_If* object = nullptr;
            ASSERT_EQ (maker.ops->createFft (&object, size, 1, 0), DspStatus::ok);
            for (const auto& other : builtVectorLevels())
                if (other.level != maker.level)
                {
                    EXPECT_EQ (other.ops->destroyFft (&object), DspStatus::badArgument)
                        << vendril::test::vectorLevelName (other.level) << " destroyed a " << vendril::test::vectorLevelName (maker.level) << " object";
                    EXPECT_NE (object, nullptr);
                }
            EXPECT_EQ (maker.ops->destroyFft (&object), DspStatus::ok);
        }
    }
}

//==============================================================================
TEST (FftCreation, AnAllocationFailureAtAnyStepThrowsAndLeaksNothing)
{
    // Creation is expected to throw in all four passes, so this portable object without a window
    // must need at least four allocations.
    for (int succeeding = 0; succeeding < 4; ++succeeding)
    {
        SCOPED_TRACE (succeeding);
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (succeeding);
        ChrbfFFT_If* fft = nullptr;
        EXPECT_THROW (createFft_gen (&fft, 64, 1, 0), std::bad_alloc);
        EXPECT_EQ (fft, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
}

/** An FFT class whose kernel set-up fails, as a level's kernel may. */
class FailingKernelFft final : public ChrbfFFT_If
{
public:
    // The constructor takes the three settings that createFftObject passes on and ignores them.
    // The alive counter lets a test see whether a failed creation also destroyed the object.
    FailingKernelFft (int, int, int) { ++alive; }
    ~FailingKernelFft() override { --alive; }
    int forward (float*, const float*) override { return 0; }
    int inverse (float*, const float*) override { return 0; }
    int initKernel() override { return -8; }
    void releaseKernel() override {}
    // Hands the kernel's error code back to the factory, which must treat it as a failure.
    int init() override { return initKernel(); }
    static inline int alive = 0;
};

// The kernel's own code, −8, does not reach the caller: it becomes outOfMemory, the half-made
// object is deleted and the pointer is null.
TEST (FftCreation, AFailedKernelSetUpIsAFailedCreation)
{
    ChrbfFFT_If* fft = nullptr;
    EXPECT_EQ (createFftObject<FailingKernelFft> (&fft, 64, 1, 0), DspStatus::outOfMemory);
    EXPECT_EQ (fft, nullptr);
    EXPECT_EQ (FailingKernelFft::alive, 0);
}

// Here the template itself is tested: asked to destroy an object of a different class, it refuses
// and leaves the pointer usable for destroyFft_gen.
TEST (FftDestruction, RefusesAnObjectOfAnotherLevel)
{
    ChrbfFFT_If* other = nullptr;
    ASSERT_EQ (createFft_gen (&other, 8, 1, 0), DspStatus::ok);
    EXPECT_EQ (destroyFftObject<FailingKernelFft> (&other), DspStatus::badArgument);
    EXPECT_NE (other, nullptr);
    EXPECT_EQ (destroyFft_gen (&other), DspStatus::ok);
}

// Sizes between two powers of two round up, so 1025 gives 11 while 1024 gives 10.
TEST (FftOrder, IsTheCeilingOfTheBinaryLogarithm)
{
    const int cases[][2] = { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 1024, 10 }, { 1025, 11 }, { 1 << 29, 29 } };
    for (const auto& c : cases)
        EXPECT_EQ (fftOrderOf (c[0]), c[1]) << c[0];
}

//==============================================================================
struct WindowCase
{
    int type;
    std::vector<float> expected;
};

class Windows : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (Windows, HaveTheirValuesAtFourPoints)
{
    // The filler −1 is not a value of any window tested here, so it shows whether buildWindow
    // wrote to the buffer.
    std::vector<float> window (4, -1.0f);
    buildWindow (window.data(), 4, GetParam().type);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (window[i], GetParam().expected[i], 1e-4) << "point " << i;
}

// Sine and Hann are sampled at (i + 1)/5 and so never reach zero: the first sine value is sin(36°)
// = 0.5878, and Hann is its square, 0.3455. The Hamming, Blackman and triangle types are sampled
// at i/3 with their end values included. The squared triangle is the triangle times itself, 4/9 in
// the middle. Type 8 does not exist, and the buffer must keep its filler.
INSTANTIATE_TEST_SUITE_P (
    Types, Windows,
    ::testing::Values (WindowCase { FftWindowType::rectangular, { 1, 1, 1, 1 } },
                       WindowCase { FftWindowType::sine, { 0.5878f, 0.9511f, 0.9511f, 0.5878f } },
                       WindowCase { FftWindowType::hann, { 0.3455f, 0.9045f, 0.9045f, 0.3455f } },
                       WindowCase { FftWindowType::hamming, { 0.08f, 0.77f, 0.77f, 0.08f } },
                       WindowCase { FftWindowType::blackman, { 0.0f, 0.63f, 0.63f, 0.0f } },
                       WindowCase { FftWindowType::triangle, { 0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f } },
                       WindowCase { FftWindowType::squaredTriangle, { 0.0f, 4.0f / 9.0f, 4.0f / 9.0f, 0.0f } },
                       WindowCase { FftWindowType::zeros, { 0, 0, 0, 0 } },
                       WindowCase { 8, { -1, -1, -1, -1 } }),
    [] (const auto& testInfo) { return "type" + std::to_string (testInfo.param.type); });
} // namespace
