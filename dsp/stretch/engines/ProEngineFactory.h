#pragma once

class CKelvaneProIf;

/** The Pro-family engine modes of makeProEngine. */
enum ProEngineMode : int
{
    proEnginePro = 0, // the player's "Pro" mode
    proEngineTransient = 1, // "Transient": the same engine
    proEngineEfficient = 2, // the player's "Efficient" mode
    proEngineEfficientAlternative = 3, // the same engine
    proEngineSolo = 4, // pure PSOLA with the pitch tracker, plain grains
    proEngineSoloResampled = 5 // pure PSOLA without the tracker, resampled grains
};

/** Creates a Pro-family time-stretch engine. Checks, in this order: blockSize outside 0 .. 1024 ->
    DspStatus::badArgument; sampleRate outside 8000 .. 384000 Hz -> DspStatus::badSampleRate;
    channels outside 1 .. 48 -> DspStatus::badChannelCount; then the mode: 0 and 1 make the
    "Pro" engine, 2 and 3 the "Efficient" engine, both at most 47 channels (48 ->
    DspStatus::badChannelCount); 4 and 5 the SOLO engine; modes
    this build does not provide, negative ones included -> DspStatus::badArgument. Out of memory or
    a failed component -> DspStatus::outOfMemory. *out is null on every failure. Allocates; never
    call it on the audio thread. The engine is destroyed with destroyProEngine (dsp/vector/VectorOps.h). */
int makeProEngine (CKelvaneProIf** out, int blockSize, int channels, float sampleRate, int mode);
