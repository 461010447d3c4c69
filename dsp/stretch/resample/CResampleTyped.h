#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/resample/CResampleBase.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

/** The buffer, filter table and filter loop of a band-limited resampler over one sample type.
    Traits give the sample, tap and accumulator types and the arithmetic of one filter term:
      Sample, Tap, Accumulator;
      static Tap makeTap (double value);           // a tabulated tap
      static Tap makeCentreTap (float rolloff);    // table[0]
      static Accumulator term (Tap tap, Tap difference, int fraction7, Sample x);
      static Sample output (Accumulator left, Accumulator right, float scale); */
template <typename Traits>
class CResampleTyped : public CResampleBase
{
public:
    using Sample = typename Traits::Sample;
    using Tap = typename Traits::Tap;

    using CResampleBase::CResampleBase;
    using CResampleBase::process;

    int process (const Sample* in, Sample* out, float x, float y, int channelCount, int frames) override
    {
        CallPlan plan;
        if (buffer.empty() || in == nullptr || out == nullptr || ! planCall (x, y, channelCount, frames, plan))
            return -1;

        insertSilence (growHalfLength (plan.newHalfLength));
        std::memcpy (frameAt (storedFrames), in, sizeof (Sample) * static_cast<size_t> (frames) * size_t (channels));
        storedFrames += frames;

        const int outputs = countOutputs (storedFrames, plan.ratio);
        for (int k = 0; k < outputs; ++k)
            filterOutput (outputTime (k, plan.ratio), plan, out + static_cast<size_t> (k) * size_t (channels));

        const int unneeded = finishCall (outputs, plan.ratio);
        if (unneeded > 0)
        {
            std::memmove (frameAt (0), frameAt (unneeded),
                          sizeof (Sample) * static_cast<size_t> (storedFrames - unneeded) * size_t (channels));
            dropFrames (unneeded);
        }
        return outputs;
    }

    void reset() override
    {
        CResampleBase::reset();
        std::fill (buffer.begin(), buffer.end(), Sample {});
    }

    int init() override
    {
        try
        {
            buffer.assign (static_cast<size_t> (frameCapacity()) * size_t (channels), Sample {});
            table.assign (static_cast<size_t> (tableLength), Tap {});
            differences.assign (static_cast<size_t> (tableLength), Tap {});
        }
        catch (const std::bad_alloc&)
        {
            release();
            return DspStatus::outOfMemory;
        }
        buildFilter (tableLength);
        reset();
        return DspStatus::ok;
    }

    void release() override
    {
        buffer = {};
        table = {};
        differences = {};
    }

    /** Tabulates one filter wing of `length` taps at 256 taps per zero crossing. */
    void buildFilter (int length)
    {
        table[0] = Traits::makeCentreTap (rolloff);
        for (int i = 1; i < length; ++i)
        {
            const double tap = sincAt (i / 256.0, rolloff) * kaiserAt (i, length, kaiserBeta);
            table[size_t (i)] = Traits::makeTap (tap);
            differences[size_t (i - 1)] = static_cast<Tap> (table[size_t (i)] - table[size_t (i - 1)]);
        }
        differences[size_t (length - 1)] = Tap {};
    }

private:
    Sample* frameAt (int frame) noexcept { return buffer.data() + static_cast<size_t> (frame) * size_t (channels); }

    /** Moves the stored frames up and puts silence in front, for a half length that grew. */
    void insertSilence (int frames) noexcept
    {
        if (frames <= 0)
            return;
        const int kept = storedFrames - frames;
        std::memmove (frameAt (frames), frameAt (0), sizeof (Sample) * static_cast<size_t> (kept) * size_t (channels));
        std::fill (frameAt (0), frameAt (frames), Sample {});
    }

    void filterOutput (double time, const CallPlan& plan, Sample* out) const noexcept
    {
        // Time in 17.15 fixed point: read frame and phase within it.
        const auto fixedTime = static_cast<long long> (time * 32768.0);
        const auto frame = static_cast<int> (fixedTime >> 15);
        const auto phase = static_cast<int> (fixedTime & 0x7fff);
        const int step = plan.filterStep;
        const int end = 128 * (tableLength - 1);
        const int leftStart = static_cast<int> ((static_cast<long long> (step) * phase) >> 15);
        const int rightPhase = static_cast<int> ((-fixedTime) & 0x7fff);
        const int rightStart = static_cast<int> ((static_cast<long long> (step) * rightPhase) >> 15)
                               + (rightPhase == 0 ? step : 0);

        // At unity ratio on a sample instant the band-limited signal is the sample itself. The
        // short tabulated wings, cut below Nyquist, are no interpolating filter there: their taps at
        // whole-sample offsets are not zero, so they would dull the top octave of a signal that
        // needs no resampling at all.
        if (plan.ratio == 1.0 && phase == 0)
        {
            const Tap unit = Traits::makeTap (1.0);
            const Sample* x = buffer.data() + static_cast<size_t> (frame) * size_t (channels);
            for (int ch = 0; ch < channels; ++ch)
                out[ch] = Traits::output (Traits::term (unit, Tap {}, 0, x[ch]), typename Traits::Accumulator {}, plan.scale);
            return;
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            typename Traits::Accumulator left {}, right {};
            const Sample* x = buffer.data() + static_cast<size_t> (frame) * size_t (channels) + ch;
            for (int h = leftStart; h < end; h += step, x -= channels)
                left += Traits::term (table[size_t (h >> 7)], differences[size_t (h >> 7)], h & 0x7f, *x);
            x = buffer.data() + static_cast<size_t> (frame + 1) * size_t (channels) + ch;
            for (int h = rightStart; h < end; h += step, x += channels)
                right += Traits::term (table[size_t (h >> 7)], differences[size_t (h >> 7)], h & 0x7f, *x);
            out[ch] = Traits::output (left, right, plan.scale);
        }
    }

    std::vector<Sample> buffer; // interleaved history and look-ahead
    std::vector<Tap> table;
    std::vector<Tap> differences;
};
