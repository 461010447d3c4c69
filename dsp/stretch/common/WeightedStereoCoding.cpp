/*
 * Codes a stereo pair in place with scale and add alone, so no scratch buffer is needed.
 */
#include "dsp/stretch/common/WeightedStereoCoding.h"

#include "dsp/vector/VectorOps.h"

namespace
{
constexpr float leftWeight = 0.6f;
constexpr float rightWeight = 0.4f;
} // namespace

namespace WeightedStereoCoding
{
void encode (float* left, float* right, int frames)
{
    const auto& ops = vectorOps();
    ops.scale (left, leftWeight, frames);
    ops.scale (right, rightWeight, frames);
    ops.add (left, right, frames);
    // For L = 1 and R = 0.5, left is now 0.8 and right 0.2; -0.4 + 0.8 then gives second = 0.4.
    ops.scale (right, -2.0f, frames);
    ops.add (right, left, frames);
}

void decode (float* first, float* second, int frames)
{
    const auto& ops = vectorOps();
    ops.add (first, second, frames);
    ops.scale (second, -2.0f, frames);
    // From 0.8 and 0.4, first is 1.2 and second -0.8 + 1.2 = 0.4; the scales restore 1 and 0.5.
    ops.add (second, first, frames);
    ops.scale (first, 1.0f / (2.0f * leftWeight), frames);
    ops.scale (second, 1.0f / (2.0f * rightWeight), frames);
}
} // namespace WeightedStereoCoding
