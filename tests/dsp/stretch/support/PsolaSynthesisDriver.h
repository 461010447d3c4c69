#pragma once

#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesisIf.h"

#include <functional>
#include <vector>

namespace psolatest
{
using Channels = std::vector<std::vector<float>>;

struct DriveResult
{
    Channels output; // one vector per channel, blockLength x blocks delivered
    int consumed = 0; // input frames fed
    int status = 0; // the first non-zero status, or 0
    int blocks = 0; // blocks delivered
};

/** Runs a synthesis the way a stretcher does: per block it asks the planned input need, feeds that
    many frames of `input` (fewer at its end) and pulls one block. `beforeBlock` runs before each
    block with the frames consumed so far (to add marks, trim the list). Stops at the first
    non-zero status, when the input is used up or after maxBlocks. */
DriveResult drive (PSOLASynthForKelvanePro::CPSOLASynthesisIf& synthesis, const Channels& input, int blockLength,
                   int maxBlocks, const std::function<void (int consumed)>& beforeBlock = {});

/** A case of the level tests: noise or a tone, stretched by timeFactor and shifted by pitch. */
struct LevelCase
{
    bool noise;
    float timeFactor;
    float pitch;
    const char* name;
};

/** How far the level of one channel moves through `synthesis` (its factors set for the case), in
    dB: the RMS of the middle 80 % of the output against the input's. NaN when the synthesis fails
    or delivers less than 90 % of the stretched length. */
double levelChangeDb (PSOLASynthForKelvanePro::CPSOLASynthesisIf& synthesis, const std::vector<float>& input, const LevelCase& level);
} // namespace psolatest
