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
} // namespace psolatest
