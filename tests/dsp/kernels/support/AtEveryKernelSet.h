#pragma once

#include "dsp/kernels/sets/KernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

/** Names a kernel set in test output instead of dumping its bytes. */
inline void PrintTo (const KernelSet* set, std::ostream* os)
{
    *os << set->name;
}

namespace vendril::test
{
/** The special floats the kernels' tables of cases are written with. */
inline constexpr float infinity = std::numeric_limits<float>::infinity();
inline constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

inline const KernelSet* const everyKernelSet[] = { &kernAvx::entryPoints, &kernSse4::entryPoints, &kernSse3::entryPoints,
                                                   &kernSse2::entryPoints };

/** A fixture whose cases run once per kernel set, calling the set's entries directly; a set the
    processor lacks is skipped by name. */
class AtEveryKernelSet : public ::testing::TestWithParam<const KernelSet*>
{
protected:
    void SetUp() override
    {
        if (! kernelSetSupported (set()))
            GTEST_SKIP() << "the processor lacks the " << set().name << " instruction set";
    }

    const KernelSet& set() const { return *GetParam(); }
    bool isAvx() const { return GetParam() == &kernAvx::entryPoints; }
};

inline std::string kernelSetTestName (const ::testing::TestParamInfo<const KernelSet*>& info)
{
    return info.param->name;
}

inline std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline std::uint64_t bitsOf64 (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** Distance in units in the last place between two finite floats of the same sign. */
inline std::int64_t ulpDistance (float a, float b)
{
    const auto ordered = [] (float x) {
        const auto bits = static_cast<std::int64_t> (bitsOf (x));
        return bits & 0x80000000 ? -(bits & 0x7FFFFFFF) : bits;
    };
    return std::llabs (ordered (a) - ordered (b));
}

/** How many units in the last place of the float nearest to `exact` lie between it and `actual`. */
inline double ulpsFrom (double exact, float actual)
{
    const float nearest = static_cast<float> (exact);
    const float magnitude = std::fabs (nearest);
    const double ulp = double (std::nextafter (magnitude, std::numeric_limits<float>::infinity())) - magnitude;
    return std::fabs (double (actual) - exact) / ulp;
}

/** A byte block with canary bytes on both sides of a window at a chosen offset from a 64-byte
    boundary; the window may hold floats at any byte offset, read and written through memcpy. */
class GuardedBlock
{
public:
    static constexpr std::uint8_t canary = 0xA5;
    static constexpr int margin = 128;

    GuardedBlock (int bytes, int offset) : storage (static_cast<std::size_t> (bytes + offset + 2 * margin + 64), canary), size (bytes)
    {
        const auto raw = reinterpret_cast<std::uintptr_t> (storage.data());
        start = storage.data() + (((raw + 63) & ~std::uintptr_t (63)) - raw) + margin + offset;
    }

    GuardedBlock (const GuardedBlock&) = delete;
    GuardedBlock& operator= (const GuardedBlock&) = delete;

    std::uint8_t* bytes() const { return start; }
    float* floats() const { return reinterpret_cast<float*> (start); }

    void setFloats (const std::vector<float>& values) { std::memcpy (start, values.data(), values.size() * sizeof (float)); }

    std::vector<float> getFloats (int n) const
    {
        std::vector<float> values (static_cast<std::size_t> (n));
        std::memcpy (values.data(), start, values.size() * sizeof (float));
        return values;
    }

    /** True when every byte outside the window still holds the canary. */
    bool canariesIntact() const
    {
        for (auto p = storage.data(); p < storage.data() + storage.size(); ++p)
            if ((p < start || p >= start + size) && *p != canary)
                return false;
        return true;
    }

private:
    std::vector<std::uint8_t> storage;
    std::uint8_t* start = nullptr;
    int size;
};
} // namespace vendril::test

#define VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET(suite)                                          \
    INSTANTIATE_TEST_SUITE_P (Sets, suite, ::testing::ValuesIn (vendril::test::everyKernelSet), \
                              vendril::test::kernelSetTestName)
