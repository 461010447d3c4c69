/*
 * Computes the sum afresh on each read by walking the slices: ratios 1 and 2 give 0.5 + 0.25 =
 * 0.75.
 */
#include "player/loop/ResamplingSliceSumProvider.h"

#include "framework/api/ParameterValueList.h"

int ResamplingSliceSumProvider::getValue (hrbControllableAPI::ParameterValue*, double& value)
{
    value = 0.0;
    auto* list = slices.getValueList();
    const int n = list != nullptr ? list->size() : 0;

    for (int i = 0; i < n; ++i)
        if (auto entry = list->get (i))
            if (const double ratio = entry->getAsDouble(); ratio > 0.0)
                value += 1.0 / n / ratio;

    return 0;
}
