#pragma once

// The argument checks every engine makes before it changes anything; each returns a StretchStatus.
namespace EngineArgumentChecks
{
// kStretchBadSampleRate outside 8000 .. 384000 Hz (or not a number), kStretchBadChannelCount
// outside 1 .. 48, else kStretchOk.
int checkFormat (double sampleRate, int channels);

// kStretchBadArgument unless 1 <= frames <= limit (limit itself at most kMaxBlockSize).
int checkBlockSize (int frames, int limit);

// kStretchBadArgument when either factor is not a positive finite number or their product lies
// outside minProduct .. maxProduct; else kStretchOk. V3 engines pass infinity as maxProduct.
int checkFactors (float stretch, float pitch, float minProduct, float maxProduct);
} // namespace EngineArgumentChecks
