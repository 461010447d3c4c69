#pragma once

#include "dsp/stretch/splitter/CSpectralEnvelope.h"

/** The envelope of the V3 band splitter: the same estimate, made with order L/32 and reporting its
    lifter length (twice the order). */
class CSpectralEnvelopeV3 final : public CSpectralEnvelope
{
public:
    explicit CSpectralEnvelopeV3 (int n);

    int getLifterLength() const noexcept { return 2 * getOrder(); }
};

/** As createSpectralEnvelope. */
int createSpectralEnvelopeV3 (CSpectralEnvelopeV3** out, int n);
