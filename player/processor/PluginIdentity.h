#pragma once

#include <juce_core/juce_core.h>

/** What hosts see of the plug-in: its name and its buses. */
namespace PluginIdentity
{
inline constexpr const char* productName = "Vendril 2";
inline constexpr const char* vendorName = "Quellmark";

/** One stereo main output and fifteen stereo auxiliary outputs. */
inline constexpr int numStereoOutputBuses = 16;
inline constexpr int channelsPerBus = 2;

/** The name of output bus b: "Main" for bus 0, else "Out " and its two channel numbers joined by "+". */
inline juce::String outputBusName (int busIndex)
{
    if (busIndex == 0)
        return "Main";

    const auto firstChannel = busIndex * channelsPerBus + 1;
    return "Out " + juce::String (firstChannel) + "+" + juce::String (firstChannel + 1);
}
} // namespace PluginIdentity
