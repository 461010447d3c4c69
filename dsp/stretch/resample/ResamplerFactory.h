#pragma once

class CResampleBase;

/** Resampler types of createResampler. */
enum ResamplerType : int
{
    resampleFloatType = 0, // CResampleFloat
    resampleIntType = 1 // CResampleInt
};

/** Makes a band-limited resampler of `type` for blocks of up to maxFrames frames of `channels`
    interleaved channels, allocated and with its filter built. DspStatus::ok with the object in *out;
    DspStatus::badArgument for an unknown type, a null out, maxFrames outside 1 .. maxResampleFrames
    or quality outside 1 .. 120; DspStatus::badChannelCount for channels outside 1 .. 48;
    DspStatus::outOfMemory when memory is exhausted. *out is null unless DspStatus::ok. */
int createResampler (CResampleBase** out, int type, int quality, int maxFrames, int channels);

/** createResampler with the arguments in the engines' order. */
int openResampler (CResampleBase** out, int quality, int maxFrames, int channels, int type);

/** Deletes the resampler and nulls *resampler; 0 (also for a null resampler). */
int closeResampler (CResampleBase** resampler);
