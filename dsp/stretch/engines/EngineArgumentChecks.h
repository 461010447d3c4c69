#pragma once

/** The argument checks every engine makes before it changes anything; each returns a DspStatus code. */
namespace EngineArgumentChecks
{
/** DspStatus::badSampleRate outside 8000 .. 384000 Hz (or not a number), DspStatus::badChannelCount
    outside 1 .. 48, else DspStatus::ok. */
int checkFormat (double sampleRate, int channels);

/** The factories' checks, in their order: blockSize outside 0 .. maxBlockSize -> DspStatus::badArgument,
    then checkFormat. */
int checkCreation (int blockSize, double sampleRate, int channels);

/** DspStatus::badArgument unless 1 <= frames <= limit (limit itself at most maxBlockSize). */
int checkBlockSize (int frames, int limit);

/** DspStatus::badArgument unless factor is a positive finite number; else DspStatus::ok. */
int checkFactor (float factor);

/** DspStatus::badArgument when either factor is not a positive finite number or their product lies
    outside minProduct .. maxProduct; else DspStatus::ok. V3 engines pass infinity as maxProduct. */
int checkFactors (float stretch, float pitch, float minProduct, float maxProduct);
} // namespace EngineArgumentChecks
