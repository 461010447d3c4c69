#pragma once

#include "framework/api/Parameter.h"
#include "framework/lib/values/DynamicValueProvider.h"

/** The value of a loop's "resamplingSliceSum": the loop's length after its per-slice resampling
    relative to its length at ratio 1, that is the mean of 1 / r over the per-slice ratios r of the
    resampling sequencer's slices parameter (0 without slices; a ratio that is not above 0 adds
    nothing). Read-only: writes are refused. Reads the slices parameter's value list, so any thread
    but the rendering one. */
class ResamplingSliceSumProvider final : public hrbControllableLib::DynamicValueProvider<double>
{
public:
    /** The slices parameter is not counted: its sequencer outlives the provider. */
    explicit ResamplingSliceSumProvider (hrbControllableAPI::Parameter& resamplingSlices) noexcept : slices (resamplingSlices) {}

    int getValue (hrbControllableAPI::ParameterValue* requester, double& value) override;

private:
    hrbControllableAPI::Parameter& slices;
};
