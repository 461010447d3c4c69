#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

// What every engine does with hostile values: samples that are not finite numbers, and factors it
// must refuse.
namespace
{
using enginecontract::ContractEngine;
using enginecontract::EngineRow;
using enginecontract::render;
using enginecontract::setFactors;
using enginecontract::testSignal;

using enginecontract::playerBlock;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

bool allFinite (const v3test::Channels& channels)
{
    for (const auto& channel : channels)
        for (const float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

bool sameBits (const v3test::Channels& a, const v3test::Channels& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() || std::memcmp (a[c].data(), b[c].data(), sizeof (float) * a[c].size()) != 0)
            return false;
    return true;
}

// A stretch of bad samples written into a signal: `value` over frames [first, first + length) of
// the channels [firstChannel, lastChannel].
struct BadSamples
{
    const char* name;
    float value;
    int first;
    int length;
    int firstChannel;
    int lastChannel;
    int channels;
};

const BadSamples badSampleCases[] = {
    { "OneNaN", notANumber, 5000, 1, 0, 0, 2 },
    { "OnePlusInfinity", infinity, 5000, 1, 1, 1, 2 },
    { "OneMinusInfinityOnBothChannels", -infinity, 7001, 1, 0, 1, 2 },
    { "NaNFromTheFirstSample", notANumber, 0, 1, 0, 1, 2 },
    { "AWholeBlockOfNaN", notANumber, 3000, 1024, 0, 1, 2 },
    { "OneNaNAmongThreeChannels", notANumber, 5000, 1, 1, 1, 3 },
    { "InfinityOnEveryChannelOfThree", infinity, 6000, 7, 0, 2, 3 },
};

v3test::Channels withSamples (v3test::Channels signal, const BadSamples& bad, float value)
{
    for (int c = bad.firstChannel; c <= bad.lastChannel; ++c)
        std::fill_n (signal[static_cast<size_t> (c)].begin() + bad.first, bad.length, value);
    return signal;
}

class EngineContractInput : public ::testing::TestWithParam<EngineRow>
{
};

// A NaN or an infinity is taken as a 0 sample: the output equals, bit for bit, that of the same
// signal with 0 in its place, and stays finite; a whole block of them costs nothing more. The
// caller's buffers are not written. Stretch 1.5 is where one NaN used to poison every later block
// of the phase vocoders. Under the sanitizers each case runs at one of the two factor pairs, in
// turn, so that both pairs still meet bad samples.
TEST_P (EngineContractInput, NonFiniteSamplesAreTakenAsZero)
{
    constexpr std::pair<float, float> factorPairs[] = { { 1.5f, 1.0f }, { 0.8f, 1.25f } };

    for (size_t c = 0; c < std::size (badSampleCases); ++c)
        for (size_t f = 0; f < std::size (factorPairs); ++f)
        {
            if (vendril::test::sanitizedBuild && f != c % std::size (factorPairs))
                continue;

            const auto& bad = badSampleCases[c];
            const auto [stretch, pitch] = factorPairs[f];
            SCOPED_TRACE (testing::Message() << bad.name << ", stretch " << stretch << " pitch " << pitch);
            const auto clean = testSignal (24000, bad.channels);
            const auto dirty = withSamples (clean, bad, bad.value);
            const auto zeroed = withSamples (clean, bad, 0.0f);
            const auto dirtyCopy = dirty;

            auto engine = enginecontract::makeEngine (GetParam(), bad.channels);
            auto reference = enginecontract::makeEngine (GetParam(), bad.channels);
            ASSERT_EQ (setFactors (*engine, stretch, pitch), DspStatus::ok);
            ASSERT_EQ (setFactors (*reference, stretch, pitch), DspStatus::ok);
            const auto output = render (*engine, dirty, playerBlock);
            ASSERT_FALSE (output.empty());
            EXPECT_TRUE (allFinite (output));
            EXPECT_TRUE (sameBits (output, render (*reference, zeroed, playerBlock)));
            EXPECT_TRUE (sameBits (dirty, dirtyCopy)) << "the caller's input was written";
        }
}

// Every kind of refused factor: 5000003, and the engine goes on exactly as if the call had never
// been made (the factors in force stay). Besides the factors that are not positive finite numbers,
// SOLO engines refuse factors outside 1/128 .. 128, the Pro family products above 10 and every
// other engine products below the player's minimum 0.1. One engine takes every refused value of
// one call, before the stream starts and again in the middle of it: no refused call carries the
// factors in force, so a call that left anything behind changes the output.
TEST_P (EngineContractInput, RefusedFactorsChangeNothing)
{
    const EngineRow& row = GetParam();
    struct Refused
    {
        std::string name;
        std::function<int (ContractEngine&)> call;
    };
    std::vector<Refused> stretchPitch, pitchStretch, adjustStretch, adjustPitch, formant, products;
    for (const float bad : { notANumber, infinity, -infinity, 0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::denorm_min() })
    {
        const std::string value = testing::PrintToString (bad);
        stretchPitch.push_back ({ "setStretchPitch (" + value + ", 1)", [bad] (ContractEngine& e) { return setFactors (e, bad, 1.0f); } });
        pitchStretch.push_back ({ "setStretchPitch (1, " + value + ")", [bad] (ContractEngine& e) { return setFactors (e, 1.0f, bad); } });
        adjustStretch.push_back ({ "setStretchPitchAdjustStretch (" + value + ", 1)", [bad] (ContractEngine& e) {
                                      float stretch = bad;
                                      return e.setStretchPitchAdjustStretch (&stretch, 1.0f);
                                  } });
        adjustPitch.push_back ({ "setStretchPitchAdjustStretch (1, " + value + ")", [bad] (ContractEngine& e) {
                                    float stretch = 1.0f;
                                    return e.setStretchPitchAdjustStretch (&stretch, bad);
                                } });
        formant.push_back ({ "setFormantFactor (" + value + ")", [bad] (ContractEngine& e) { return e.setFormantFactor (bad); } });
    }
    {
        std::vector<std::pair<float, float>> pairs;
        if (row.solo)
            pairs = { { 0.0077f, 1.0f }, { 1.0f, 129.0f }, { 1.0e-30f, 1.0e30f } };
        else
            pairs = { { 0.25f, 0.125f }, { 0.0999f, 1.0f }, { 0.05f, 1.99f } };
        if (! row.solo && std::isfinite (row.maxProduct))
            pairs.insert (pairs.end(), { { 4.0f, 4.0f }, { 1.0f, 10.01f }, { 8.0f, 1.3f } });
        for (const auto& [stretch, pitch] : pairs)
            products.push_back ({ "product " + testing::PrintToString (stretch) + " x " + testing::PrintToString (pitch),
                                  [stretch = stretch, pitch = pitch] (ContractEngine& e) { return setFactors (e, stretch, pitch); } });
    }

    // SOLO V3 gives its first output after some 15000 frames.
    const auto input = testSignal (24000);
    auto reference = enginecontract::makeEngine (row);
    ASSERT_EQ (setFactors (*reference, 1.5f, 0.8f), DspStatus::ok);
    size_t processed = 0;
    const auto expected = render (*reference, input, playerBlock, nullptr, &processed);
    const int middle = static_cast<int> (processed / playerBlock / 2);
    ASSERT_GE (middle, 20) << "too few blocks before the flush";
    for (const auto* calls : { &stretchPitch, &pitchStretch, &adjustStretch, &adjustPitch, &formant, &products })
    {
        SCOPED_TRACE (calls->front().name + " and the other values of its call");
        auto engine = enginecontract::makeEngine (row);
        ASSERT_EQ (setFactors (*engine, 1.5f, 0.8f), DspStatus::ok);
        const auto callAll = [&engine, calls] {
            for (const auto& [name, call] : *calls)
                EXPECT_EQ (call (*engine), DspStatus::badArgument) << name;
        };
        callAll();
        const auto output = render (*engine, input, playerBlock, nullptr, nullptr, [&callAll, middle] (int block) {
            if (block == middle)
                callAll();
        });
        EXPECT_TRUE (sameBits (output, expected));
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineContractInput, ::testing::ValuesIn (enginecontract::engineRows()), enginecontract::rowName);
} // namespace
