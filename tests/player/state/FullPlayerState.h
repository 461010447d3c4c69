#pragma once

#include "player/processor/VendrilPluginProcessor.h"

namespace vendril::test
{
/** Sets the host parameters of every slot to values other than their defaults, different per
    slot and column, the same in every run: the full player state that the state benchmarks save
    and restore and that the saved-state tests compare. */
inline void setEveryHostParameterAwayFromDefault (VendrilPluginProcessor& processor)
{
    auto& dispatcher = processor.getEngine().getDispatcher();

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        for (const auto& column : VendrilPluginProcessor::getHostParameterColumns())
        {
            auto* parameter = dispatcher.getParameter (juce::String (column.pathPattern).replace ("$", juce::String (slot)));
            const auto minimum = parameter->getMinimum()->getAsDouble(), maximum = parameter->getMaximum()->getAsDouble();
            parameter->getValue()->setFromDouble (minimum + (maximum - minimum) * (0.3 + slot / 360.0));
        }
}
} // namespace vendril::test
