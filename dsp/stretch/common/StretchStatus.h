#pragma once

// Status codes shared by every operation of the time-stretch engines, their resamplers and ring
// buffers. Success is 0; refusals are large positive codes; -1 means "not enough input yet" (or,
// for V3 engines, an output block larger than the one given at creation).
enum StretchStatus : int
{
    kStretchOk = 0,
    kStretchOutOfMemory = 1000001,   // allocation failed or an internal component failed to start
    kStretchOptionRefused = 5000002, // a core option the channel layout does not allow
    kStretchBadArgument = 5000003,   // block size, mode, factor, null engine or input block size
    kStretchBadSampleRate = 5000004, // outside kMinSampleRate .. kMaxSampleRate
    kStretchBadChannelCount = 5000005,
    kStretchNeedsInput = -1
};
