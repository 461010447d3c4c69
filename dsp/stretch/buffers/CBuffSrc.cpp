/*
 * Queues multichannel samples in two stages: one ring per channel, then the caller's latest block,
 * which is read in place. A new block first pushes the unread rest of the previous one into the
 * rings, so a block must stay valid until it is absorbed, replaced or discarded. Reads take the
 * rings first and the block second, which keeps the frames in time order; copying and advancing
 * are separate steps, so a caller can look ahead without consuming. All channels move in step, and
 * channel 0's fill level therefore stands for all of them.
 */
#include "dsp/stretch/buffers/CBuffSrc.h"

#include "dsp/stretch/common/FiniteSamples.h"
#include "dsp/stretch/common/StretchLimits.h"

#include <algorithm>
#include <cstring>

namespace
{
void copyFrames (float* dst, const float* src, int frames) noexcept
{
    if (frames > 0)
        std::memcpy (dst, src, sizeof (float) * static_cast<size_t> (frames));
}
} // namespace

CBuffSrc::~CBuffSrc()
{
    release();
}

bool CBuffSrc::init (int channelCount, int fifoCapacity, int initialFill, bool clear)
{
    if (channelCount < StretchLimits::minChannels || channelCount > StretchLimits::maxChannels)
        return false;
    if (fifoCapacity < 1 || fifoCapacity >= StretchLimits::maxFifoCapacity)
        return false;
    const int size = powerOfTwoFifoSize (fifoCapacity);
    // A ring filled to its whole size would have its write index back on its read index, as when
    // empty, so at most size - 1 frames fit: 7 for a capacity of 8.
    if (initialFill < 0 || initialFill > std::min (fifoCapacity, size - 1))
        return false;

    // Released only after the checks, so rejected arguments leave the existing buffers as they
    // were.
    release();
    try
    {
        pending = std::make_unique<const float*[]> (static_cast<size_t> (channelCount));
        // The pointers start as null, which lets release() clean up when a later channel's
        // allocation throws.
        fifos = std::make_unique<PowerOfTwoFifo*[]> (static_cast<size_t> (channelCount));
        channels = channelCount;
        capacity = fifoCapacity;
        for (int ch = 0; ch < channels; ++ch)
        {
            if (clear)
                allocatePowerOfTwoFifo (&fifos[ch], capacity);
            else
                allocatePowerOfTwoFifoUncleared (&fifos[ch], capacity);
            fifos[ch]->writeIndex = (initialFill + fifos[ch]->size) & fifos[ch]->mask;
        }
    }
    catch (...)
    {
        release();
        throw;
    }
    return true;
}

bool CBuffSrc::setInput (float* const* input, int frames)
{
    if (input == nullptr || frames < 0)
        return false;
    // Must run before the pointers are overwritten. A false result here reports frames lost from
    // the previous block; the new block is still taken.
    const bool absorbedAll = absorbInput();
    if (pending == nullptr)
        return false;
    for (int ch = 0; ch < channels; ++ch)
        pending[ch] = input[ch];
    pendingConsumed = 0;
    pendingLength = frames;
    return absorbedAll;
}

bool CBuffSrc::absorbInput()
{
    const int unread = getPendingFrames();
    if (unread == 0)
    {
        // Even a fully read block is let go, so no pointer to the caller's memory lingers.
        clearPending();
        return true;
    }
    if (fifos == nullptr)
    {
        droppedFrames += unread;
        clearPending();
        return false;
    }

    const PowerOfTwoFifo& first = *fifos[0];
    // With capacity 8 and 4 frames held, room is min(8, 7) - 4 = 3; of 5 unread frames the first 3
    // are stored and the last 2 are counted as dropped.
    const int room = std::max (0, std::min (capacity, first.mask) - first.held());
    const int stored = std::min (unread, room);
    for (int ch = 0; ch < channels; ++ch)
    {
        PowerOfTwoFifo& fifo = *fifos[ch];
        const float* src = pending[ch] + pendingConsumed;
        // Splits the copy at the ring's end: size 8, write index 6 and 5 frames put 2 at the end
        // and 3 at the start, leaving the index at 11 & 7 = 3.
        const int toEnd = std::min (stored, fifo.size - fifo.writeIndex);
        FiniteSamples::copy (fifo.samples + fifo.writeIndex, src, toEnd);
        FiniteSamples::copy (fifo.samples, src + toEnd, stored - toEnd);
        fifo.writeIndex = (fifo.writeIndex + stored) & fifo.mask;
    }
    droppedFrames += unread - stored;
    clearPending();
    return stored == unread;
}

bool CBuffSrc::copyOut (float* const* dst, int len) const
{
    if (dst == nullptr || len < 0 || fifos == nullptr)
        return false;
    const int fromFifo = std::min (getHeldFrames(), len);
    const int fromPending = std::min (len - fromFifo, getPendingFrames());
    // A shortage is refused before any output is written, so there are no partial copies.
    if (fromFifo + fromPending < len)
        return false;
    for (int ch = 0; ch < channels; ++ch)
    {
        copyFromFifo (*fifos[ch], dst[ch], fromFifo);
        if (fromPending > 0)
            FiniteSamples::copy (dst[ch] + fromFifo, pending[ch] + pendingConsumed, fromPending);
    }
    return true;
}

bool CBuffSrc::advance (int len)
{
    if (fifos == nullptr || len < 0)
        return false;
    const int held = getHeldFrames();
    if (len > held + getPendingFrames())
        return false;
    const int fromFifo = std::min (held, len);
    for (int ch = 0; ch < channels; ++ch)
        fifos[ch]->readIndex = (fifos[ch]->readIndex + fromFifo) & fifos[ch]->mask;
    // What the rings could not supply comes off the block: with 3 held, a length of 10 consumes 7
    // block frames.
    pendingConsumed += len - fromFifo;
    return true;
}

bool CBuffSrc::read (float* const* dst, int len)
{
    return copyOut (dst, len) && advance (len);
}

// Drains the rings only; the pending block stays unread.
int CBuffSrc::readAvailable (float* const* dst)
{
    const int held = getHeldFrames();
    if (held == 0 || ! copyOut (dst, held))
        return 0;
    advance (held);
    return held;
}

bool CBuffSrc::reset (bool releaseMemory)
{
    // Everything held is discarded, so the pending block is let go without being read: the
    // caller may already have freed it.
    clearPending();
    for (int ch = 0; ch < channels; ++ch)
    {
        PowerOfTwoFifo& fifo = *fifos[ch];
        fifo.readIndex = fifo.writeIndex = fifo.scratchIndex = 0;
        std::fill (fifo.samples, fifo.samples + fifo.size, 0.0f);
    }
    if (releaseMemory)
        release();
    return true;
}

void CBuffSrc::release()
{
    clearPending();
    for (int ch = 0; ch < channels && fifos != nullptr; ++ch)
        freePowerOfTwoFifo (&fifos[ch]);
    fifos.reset();
    pending.reset();
    channels = 0;
    capacity = 0;
}

int CBuffSrc::getHeldFrames() const noexcept
{
    return fifos != nullptr ? fifos[0]->held() : 0;
}

int CBuffSrc::getFifoSize() const noexcept
{
    return fifos != nullptr ? fifos[0]->size : 0;
}

void CBuffSrc::copyFromFifo (const PowerOfTwoFifo& fifo, float* dst, int frames) const noexcept
{
    const int toEnd = std::min (frames, fifo.size - fifo.readIndex);
    copyFrames (dst, fifo.samples + fifo.readIndex, toEnd);
    copyFrames (dst + toEnd, fifo.samples, frames - toEnd);
}

void CBuffSrc::clearPending() noexcept
{
    // Only the pointers are dropped, as the samples belong to the caller.
    for (int ch = 0; ch < channels && pending != nullptr; ++ch)
        pending[ch] = nullptr;
    pendingConsumed = 0;
    pendingLength = 0;
}
