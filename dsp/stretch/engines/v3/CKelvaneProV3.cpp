/*
 * Forwards the public V3 interface to the block layer in CKelvaneV3, and the formant and envelope
 * settings to the core. It keeps no state of its own, so results and status codes come back
 * unchanged. The explicit CKelvaneV3 qualifier matters: an unqualified call to a method of the
 * same signature would find the override itself and recurse without end.
 */
#include "dsp/stretch/engines/v3/CKelvaneProV3.h"

CKelvaneProV3::CKelvaneProV3 (std::unique_ptr<CKelvaneCoreBase> core, int maxBlockSize, int channelCount)
    : CKelvaneV3 (std::move (core), maxBlockSize, channelCount)
{
}

int CKelvaneProV3::process (float** in, int inFrames, float** out)
{
    return CKelvaneV3::process (in, inFrames, out);
}

int CKelvaneProV3::getFramesNeeded()
{
    return CKelvaneV3::getFramesNeeded();
}

int CKelvaneProV3::setOutputBlockSize (int frames)
{
    return CKelvaneV3::setOutputBlockSize (frames);
}

// Both arguments are ignored: the block layer's answer takes no stretch or pitch, so callers get
// the same bound whatever factors they pass.
int CKelvaneProV3::getMaxFramesNeeded (float, float)
{
    return CKelvaneV3::getMaxFramesNeeded();
}

int CKelvaneProV3::setStretchPitchAdjustStretch (float* newStretch, float newPitch, bool keepPosition)
{
    return CKelvaneV3::setStretchPitchAdjustStretch (newStretch, newPitch, keepPosition);
}

int CKelvaneProV3::setStretchPitch (float newStretch, float* newPitch, bool keepPosition)
{
    return CKelvaneV3::setStretchPitch (newStretch, newPitch, keepPosition);
}

int CKelvaneProV3::setFormantFactor (float factor)
{
    return getCore().setFormantFactor (factor);
}

int CKelvaneProV3::setEnvelopeOrder (int order)
{
    return getCore().setEnvelopeOrder (order);
}

int CKelvaneProV3::reset()
{
    return CKelvaneV3::reset();
}

int CKelvaneProV3::flush (float** out)
{
    return CKelvaneV3::flush (out);
}

int CKelvaneProV3::getBufferedOutputFrames()
{
    return CKelvaneV3::getBufferedOutputFrames();
}

int CKelvaneProV3::setCoreOption (int option)
{
    return CKelvaneV3::setCoreOption (option);
}

std::int64_t CKelvaneProV3::getInputPosition()
{
    return CKelvaneV3::getInputPosition();
}

int CKelvaneProV3::setCoreFlags (bool first, bool second)
{
    return CKelvaneV3::setCoreFlags (first, second);
}
