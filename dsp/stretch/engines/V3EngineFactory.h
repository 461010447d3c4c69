#pragma once

class CKelvaneProV3If;

/** The V3 engine types of makeV3Engine. Every other type builds the mobile engine too. */
enum V3EngineType : int
{
    v3EngineProV3 = 0,
    v3EngineEfficientV3 = 1,
    v3EngineMobileV3 = 2,
    v3EngineSoloV3 = 3
};

/** Creates a V3 time-stretch engine. Checks, in this order: blockSize outside 0 .. 1024 ->
    DspStatus::badArgument; sampleRate outside 8000 .. 384000 Hz -> DspStatus::badSampleRate; channels
    outside 1 .. 48 -> DspStatus::badChannelCount; minFactor not a positive number, or one the
    engine cannot serve at this rate (its synthesis hop would fall below 2 samples, or it exceeds
    one stage's largest factor) -> DspStatus::badArgument. Out of memory or a failed initialisation -> DspStatus::outOfMemory. *out is
    null on every failure. Allocates; never call it on the audio thread. */
int makeV3Engine (CKelvaneProV3If** out, int blockSize, int channels, float sampleRate, int type, float minFactor);

/** Releases and deletes an engine from makeV3Engine: DspStatus::ok, or DspStatus::badArgument for a
    null engine (the player destroys both of its engine slots, one of which is always empty). The
    caller clears its own pointer. */
int destroyV3Engine (CKelvaneProV3If* engine);
