/*
 * Puts the real-FFT entry points of four processor levels behind one plain record type, so a test
 * can loop over them. realFftLevel turns a level's template instance into function pointers, and
 * everyRealFftLevel lists the results from avx down to sse2. RealFftRecord then asks a level for
 * its buffer sizes, allocates them and initialises a spec. Check runs() before building a record,
 * because its constructor already calls into the level.
 */
#pragma once

#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/vector/fft/RealFftEntries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vendril::test
{
/** The real-FFT entry points of one level, as the test calls them. */
struct RealFftLevel
{
    const char* name;
    const KernelSet* set;
    const RfftKernelSet* kernels;
    int (*getSize) (int k, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) noexcept;
    int (*init) (RfftSpec** out, int k, int flag, int hint, std::uint8_t* specMemory, std::uint8_t* initBuffer) noexcept;
    int (*forward) (const float* src, float* dst, const RfftSpec* spec, std::uint8_t* work) noexcept;
    int (*inverse) (const float* src, float* dst, const RfftSpec* spec, std::uint8_t* work) noexcept;

    const RfftLevelShape& shape() const { return kernels->shape; }
    // The iterative orders begin right after the small ones and include the last: a smallLastOrder
    // of 5 would make 6 the first.
    int firstIterativeOrder() const { return shape().smallLastOrder + 1; }
    int lastIterativeOrder() const { return shape().iterativeLastOrder; }
};

// Taking the kernel sets as reference template arguments gives each level its own Entries type,
// whose static functions then fit the common pointer fields.
template <const KernelSet& set, const RfftKernelSet& kernels>
RealFftLevel realFftLevel (const char* name)
{
    using Entries = RealFftEntries<set, kernels>;
    return { name, &set, &kernels, Entries::getSize, Entries::init, Entries::forward, Entries::inverse };
}

inline const std::vector<RealFftLevel>& everyRealFftLevel()
{
    // Built on first use and kept until the program ends, so references to its elements stay
    // valid.
    static const std::vector<RealFftLevel> levels {
        realFftLevel<kernAvx::entryPoints, kernAvx::rfftKernels> ("avx"),
        realFftLevel<kernSse4::entryPoints, kernSse4::rfftKernels> ("sse4"),
        realFftLevel<kernSse3::entryPoints, kernSse3::rfftKernels> ("sse3"),
        realFftLevel<kernSse2::entryPoints, kernSse2::rfftKernels> ("sse2"),
    };
    return levels;
}

/** True when this processor runs the level's instructions. */
inline bool runs (const RealFftLevel& level)
{
    return kernelSetSupported (*level.set);
}

inline const RealFftLevel& realFftLevelNamed (const char* name)
{
    for (const auto& level : everyRealFftLevel())
        if (std::string (level.name) == name)
            return level;
    // An unknown name throws instead of falling back to another level.
    throw std::invalid_argument (name);
}

/** A record of one level, order and flag, its buffers starting `misalignment` (0 … 31) bytes past a
    32-byte boundary, with a work buffer of the reported size for the transforms. */
class RealFftRecord
{
public:
    RealFftRecord (const RealFftLevel& level, int order, int flag = RfftFlag::noScaling, int misalignment = 0)
    {
        // The sizes have to be known before the buffers are allocated. A failure here does not
        // stop the constructor, so callers should also look at status.
        EXPECT_EQ (level.getSize (order, flag, 1, &sizes.specBytes, &sizes.initBytes, &sizes.workBytes), 0);
        // Reaching a 32-byte boundary takes up to 31 bytes and the misalignment up to 31 more, so
        // 64 spare bytes cover both.
        specStorage.resize (std::size_t (sizes.specBytes + 64));
        initStorage.resize (std::size_t (sizes.initBytes + 64));
        workStorage.resize (std::size_t (sizes.workBytes + 64));
        status = level.init (&spec, order, flag, 1, shifted (specStorage, misalignment), sizes.initBytes > 0 ? shifted (initStorage, misalignment) : nullptr);
    }

    // The work buffer stays 32-byte aligned whatever misalignment the record was built with, and
    // is null when the level needs none.
    std::uint8_t* work() { return sizes.workBytes > 0 ? shifted (workStorage, 0) : nullptr; }
    std::uint8_t* initBuffer() { return shifted (initStorage, 0); }

    static std::uint8_t* shifted (std::vector<std::uint8_t>& storage, int misalignment)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        // An address 16 past a boundary advances by 16; the outer modulo turns 32 into 0 when the
        // address is already aligned.
        return storage.data() + ((32 - address % 32) % 32) + std::size_t (misalignment);
    }

    struct
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
    } sizes;
    RfftSpec* spec = nullptr;
    int status = -1;

private:
    // Must not be resized after construction, because init was handed addresses inside them.
    std::vector<std::uint8_t> specStorage, initStorage, workStorage;
};
} // namespace vendril::test

inline void PrintTo (const vendril::test::RealFftLevel& level, std::ostream* os)
{
    *os << level.name;
}

// Instantiates every listed level without asking the processor, so the suite itself has to consult
// runs() and skip.
#define VENDRIL_INSTANTIATE_REAL_FFT_LEVELS(suite)                                                     \
    INSTANTIATE_TEST_SUITE_P (Levels, suite, ::testing::ValuesIn (vendril::test::everyRealFftLevel()), \
                              [] (const auto& levelInfo) { return std::string (levelInfo.param.name); })
