/*
 * Owns one engine through two pointers, of which at most one may be set, and picks the family at
 * each call by testing v3 first. The factories write straight into these pointers, destroy passes
 * them to the matching destroy function, and moves replace them with null so that a single handle
 * stays responsible for an engine. Apart from setCoreFlags, the engine operations go through
 * forward, which calls the same-named method on whichever interface is held.
 */
#include "dsp/stretch/engines/StretchEngineHandle.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/vector/VectorOps.h"

#include <cassert>
#include <utility>

StretchEngineHandle::StretchEngineHandle (CKelvaneProIf* adopted) noexcept : pro (adopted)
{
}

StretchEngineHandle::StretchEngineHandle (CKelvaneProV3If* adopted) noexcept : v3 (adopted)
{
}

StretchEngineHandle::~StretchEngineHandle()
{
    destroy();
}

StretchEngineHandle::StretchEngineHandle (StretchEngineHandle&& other) noexcept
    : pro (std::exchange (other.pro, nullptr)), v3 (std::exchange (other.v3, nullptr))
{
}

StretchEngineHandle& StretchEngineHandle::operator= (StretchEngineHandle&& other) noexcept
{
    // On self-assignment destroy would free the very engine that is to be kept.
    if (this != &other)
    {
        // Must precede the two exchanges, which overwrite this handle's pointers to the engine it
        // held.
        destroy();
        pro = std::exchange (other.pro, nullptr);
        v3 = std::exchange (other.v3, nullptr);
    }
    return *this;
}

// v3 is set to null as part of the call because destroyV3Engine takes the pointer by value and
// cannot clear it; destroyProEngine is given the address of pro instead.
void StretchEngineHandle::destroy() noexcept
{
    // Each family's own destroy function: a V3 engine releases its core before it is deleted.
    if (v3 != nullptr)
        destroyV3Engine (std::exchange (v3, nullptr));
    if (pro != nullptr)
        destroyProEngine (&pro);
}

int StretchEngineHandle::make (StretchEngineHandle& out, EngineFamily family, int mode, int blockSize, int channels, float sampleRate,
                               float minFactor)
{
    // The old engine goes first, so that the two are never held at once.
    out.destroy();
    // minFactor reaches the V3 factory alone; a Pro-family request ignores it.
    if (family == EngineFamily::v3)
        return makeV3Engine (&out.v3, blockSize, channels, sampleRate, mode, minFactor);
    return makeProEngine (&out.pro, blockSize, channels, sampleRate, mode);
}

// Call must be a generic callable: its body is compiled for both interfaces, so each needs the
// method, with results that convert to one common type. Because the return type is deduced, this
// definition has to stay above the methods that use it. An engine must be held: the assert
// vanishes when NDEBUG is defined, and an empty handle would take the pro branch with a null
// pointer.
template <typename Call>
auto StretchEngineHandle::forward (Call&& call)
{
    assert (! isEmpty());
    return v3 != nullptr ? call (*v3) : call (*pro);
}

int StretchEngineHandle::process (float** in, int inFrames, float** out)
{
    return forward ([&] (auto& engine) { return engine.process (in, inFrames, out); });
}

int StretchEngineHandle::getFramesNeeded()
{
    return forward ([] (auto& engine) { return engine.getFramesNeeded(); });
}

int StretchEngineHandle::setOutputBlockSize (int frames)
{
    return forward ([&] (auto& engine) { return engine.setOutputBlockSize (frames); });
}

int StretchEngineHandle::getMaxFramesNeeded (float stretch, float pitch)
{
    return forward ([&] (auto& engine) { return engine.getMaxFramesNeeded (stretch, pitch); });
}

int StretchEngineHandle::setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition)
{
    return forward ([&] (auto& engine) { return engine.setStretchPitchAdjustStretch (stretch, pitch, keepPosition); });
}

int StretchEngineHandle::setStretchPitch (float stretch, float* pitch, bool keepPosition)
{
    return forward ([&] (auto& engine) { return engine.setStretchPitch (stretch, pitch, keepPosition); });
}

int StretchEngineHandle::reset()
{
    return forward ([] (auto& engine) { return engine.reset(); });
}

int StretchEngineHandle::flush (float** out)
{
    return forward ([&] (auto& engine) { return engine.flush (out); });
}

int StretchEngineHandle::getBufferedOutputFrames()
{
    return forward ([] (auto& engine) { return engine.getBufferedOutputFrames(); });
}

int StretchEngineHandle::setCoreOption (int option)
{
    return forward ([&] (auto& engine) { return engine.setCoreOption (option); });
}

int StretchEngineHandle::setFormantFactor (float factor)
{
    return forward ([&] (auto& engine) { return engine.setFormantFactor (factor); });
}

int StretchEngineHandle::setEnvelopeOrder (int order)
{
    return forward ([&] (auto& engine) { return engine.setEnvelopeOrder (order); });
}

double StretchEngineHandle::getInputPosition()
{
    // The V3 engines count whole frames; a double holds every count below 2^53 exactly.
    return forward ([] (auto& engine) { return static_cast<double> (engine.getInputPosition()); });
}

int StretchEngineHandle::setCoreFlags (bool first, bool second)
{
    assert (! isEmpty());
    // A lambda passed to forward would also have to compile for CKelvaneProIf, so the choice of
    // family is written out here.
    return v3 != nullptr ? v3->setCoreFlags (first, second) : DspStatus::badArgument;
}
