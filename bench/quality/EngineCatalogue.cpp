/*
 * Builds the list of stretch engines that can be measured, each a name paired with a function that
 * makes a new adapter. The constructor fills the list once; the name listing and the creation by
 * name only read it, so a name from the one can be handed to the other.
 */
#include "bench/quality/EngineCatalogue.h"

#include "bench/quality/adapters/BlockRepeatingAdapter.h"
#include "bench/quality/adapters/EfficientAdapter.h"
#include "bench/quality/adapters/EfficientV3Adapter.h"
#include "bench/quality/adapters/IdentityAdapter.h"
#include "bench/quality/adapters/ProV3Adapter.h"
#include "bench/quality/adapters/ResamplingImpostorAdapter.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#if VENDRIL_BENCH_WITH_RUBBERBAND
#include "bench/quality/adapters/RubberBandAdapter.h"
#endif
#if VENDRIL_BENCH_WITH_SOUNDTOUCH
#include "bench/quality/adapters/SoundTouchAdapter.h"
#endif

#include <cmath>

namespace vendril::quality
{
namespace
{
// The arguments are template parameters, so each combination is a plain function without captures
// and fits the function pointer an entry keeps.
template <typename Adapter, auto... arguments>
std::unique_ptr<StretchAdapter> make()
{
    return std::make_unique<Adapter> (arguments...);
}
} // namespace

EngineCatalogue::EngineCatalogue()
{
    const auto add = [this] (std::unique_ptr<StretchAdapter> (*factory)()) {
        // An adapter is made here just to ask its name and destroyed with the statement, so
        // building a catalogue constructs every adapter listed below once.
        entries.push_back ({ factory()->getName(), factory });
    };

#if VENDRIL_BENCH_WITH_RUBBERBAND
    add (make<RubberBandAdapter, RubberBandAdapter::Engine::r2>);
    add (make<RubberBandAdapter, RubberBandAdapter::Engine::r3>);
#endif
#if VENDRIL_BENCH_WITH_SOUNDTOUCH
    add (make<SoundTouchAdapter>);
#endif
    add (make<EfficientV3Adapter>);
    add (make<ProV3Adapter>);
    add (make<EfficientAdapter, proEnginePro>);
    add (make<EfficientAdapter, proEngineTransient>);
    add (make<SoloV3Adapter>);
    add (make<MobileV3Adapter>);
    add (make<EfficientAdapter, proEngineEfficient>);
    add (make<EfficientAdapter, proEngineEfficientAlternative>);
    add (make<EfficientAdapter, proEngineSolo>);
    add (make<EfficientAdapter, proEngineSoloResampled>);
    add (make<IdentityAdapter>);
    add (make<ResamplingImpostorAdapter>);
    add (make<BlockRepeatingAdapter>);
}

std::vector<std::string> EngineCatalogue::getNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back (entry.name);
    return names;
}

std::unique_ptr<StretchAdapter> EngineCatalogue::create (const std::string& name) const
{
    // The first match wins: if two adapters report the same name, the later one is listed but
    // cannot be created. An unknown name gives null, which the caller has to check.
    for (const auto& entry : entries)
        if (entry.name == name)
            return entry.make();
    return nullptr;
}

std::vector<StretchSetting> EngineCatalogue::standardSettings()
{
    // Turns semitones into a frequency ratio, 12 steps doubling it: 7 steps give about 1.498, -5
    // about 0.749.
    const auto semitones = [] (double steps) { return std::exp2 (steps / 12.0); };
    return {
        { 1.0, 1.0 },
        { 1.25, 1.0 },
        { 1.5, 1.0 },
        { 0.75, 1.0 },
        { 1.0, semitones (7.0) },
        { 1.25, semitones (-5.0) },
    };
}
} // namespace vendril::quality
