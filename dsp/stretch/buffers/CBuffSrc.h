#pragma once

#include "dsp/stretch/buffers/PowerOfTwoFifo.h"

#include <memory>

/** Multichannel input source of the V3 engines: lets an engine read its input in frame counts of
    its own choosing while the caller hands over blocks of another size.

    Every channel has a power-of-two FIFO. In front of the FIFOs stands the caller's current block
    as "pending input", read in place; absorbInput copies its unread rest into the FIFOs, and
    after that nothing of the caller's block is referenced any more. All channels move alike.
    Samples of the caller's block that are not finite numbers are read and absorbed as 0 (see
    dsp/stretch/common/FiniteSamples.h); the block itself is never written.

    init allocates; every other operation is free of allocation and of locks (the owner
    serialises calls). */
class CBuffSrc
{
public:
    CBuffSrc() = default;
    virtual ~CBuffSrc();

    CBuffSrc (const CBuffSrc&) = delete;
    CBuffSrc& operator= (const CBuffSrc&) = delete;

    /** Allocates one FIFO per channel able to hold `capacity` frames (together with absorbed
        input), cleared when `clear` is set; each FIFO starts with initialFill frames held.
        Releases an earlier allocation first. False (nothing allocated) for channels outside
        1 .. maxChannels, capacity outside 1 .. maxFifoCapacity - 1 or initialFill outside
        0 .. capacity. Throws std::bad_alloc when memory is exhausted. */
    bool init (int channels, int capacity, int initialFill, bool clear);

    /** Absorbs what is left of the previous block, then makes `input` (frames frames per channel)
        the pending input, to be read in place until the next absorbInput. False with nothing
        changed for a null block or a negative count; false also when the previous block's rest
        did not fit (see absorbInput), though the new block is then pending all the same. */
    bool setInput (float* const* input, int frames);

    /** Copies the unread rest of the pending input into the FIFOs and lets go of the block.
        True when everything fitted. When it did not (or there are no FIFOs), the frames that fit
        are stored, the rest is dropped and added to getDroppedFrames(), and false is returned;
        the block is let go in every case. */
    bool absorbInput();

    /** Copies len frames per channel to dst, first from the FIFOs, then from the pending input,
        without consuming them. False with nothing copied when fewer frames are available. */
    bool copyOut (float* const* dst, int len) const;

    /** Consumes len frames, first from the FIFOs, then from the pending input. False with
        nothing consumed when len is negative or more than the frames available. */
    bool advance (int len);

    /** copyOut, then advance when the copy succeeded. */
    bool read (float* const* dst, int len);

    /** Reads everything the FIFOs hold (not the pending input); returns the frame count. */
    int readAvailable (float* const* dst);

    /** Discards the pending input (without reading it) and empties and zeroes the FIFOs; with
        releaseMemory also frees them. */
    bool reset (bool releaseMemory);

    /** Discards the pending input (without reading it) and frees everything; channels and
        capacity become 0. The destructor releases. */
    void release();

    int getChannels() const noexcept { return channels; }
    int getCapacity() const noexcept { return capacity; }
    /** Frames held in the FIFOs (not counting the pending input). */
    int getHeldFrames() const noexcept;
    /** Unread frames of the pending input. */
    int getPendingFrames() const noexcept { return pendingLength - pendingConsumed; }
    /** Slots of each FIFO (0 when not allocated). */
    int getFifoSize() const noexcept;
    /** Input frames lost because they did not fit the FIFOs, since init. */
    long long getDroppedFrames() const noexcept { return droppedFrames; }

private:
    void copyFromFifo (const PowerOfTwoFifo& fifo, float* dst, int frames) const noexcept;
    void clearPending() noexcept;

    int channels = 0;
    int capacity = 0;
    int pendingConsumed = 0;
    int pendingLength = 0;
    std::unique_ptr<const float*[]> pending;
    std::unique_ptr<PowerOfTwoFifo*[]> fifos;
    long long droppedFrames = 0;
};
