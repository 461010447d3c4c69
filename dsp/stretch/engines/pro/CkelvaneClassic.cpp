/*
 * Ties the vocoder's lifetime to this wrapper and screens block sizes before forwarding them.
 */
#include "dsp/stretch/engines/pro/CkelvaneClassic.h"

#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/vector/VectorOps.h"

CkelvaneClassic::~CkelvaneClassic()
{
    destroyProEngine (&vocoder);
}

int CkelvaneClassic::init (int blockSize, int channels, float sampleRate, int vocoderMode)
{
    return createKelvaneMC (&vocoder, blockSize, channels, sampleRate, vocoderMode);
}

int CkelvaneClassic::setOutputBlockSize (int frames)
{
    // Zero and maxBlockSize itself pass; a refused size never reaches the vocoder, so its old one
    // stays.
    if (frames < 0 || frames > StretchLimits::maxBlockSize)
        return -1;
    return vocoder->setOutputBlockSize (frames);
}
