/*
 * Builds the chain that plays a loop's source sample through time stretch and block limiting, and
 * puts its settings into a text that names the rendering. The render job installs a sample, builds
 * its key from the URL and the settings text, then renders only if the key is not found and the
 * settings alter the sound, and drops the sample at the end. Sample, URL and tempo parameter
 * change hands under one lock; the other settings are read live from their parameters.
 */
#include "player/prerender/VendrilLoopPreRenderChain.h"

#include "framework/lib/converters/InversionValueModifier.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/parameters/ReferencingControllable.h"
#include "framework/toolbox/state/XmlStateSerializer.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/VendrilLoopTimeline.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"

#include <cmath>
#include <locale>
#include <sstream>

using hrbControllableLib::ParameterTypes;

namespace
{
constexpr double neutralTolerance = 0.001;
constexpr double sliceTolerance = 0.0001;

/** A number as the settings text ends: up to six significant digits, no trailing zeros and no
    decimal point for whole numbers (120 → "120", 97.5 → "97.5"), in every locale. */
juce::String numberText (double number)
{
    std::ostringstream text;
    // A stream starts with the global locale, which may write 97.5 as "97,5"; the same settings
    // would then get another name.
    text.imbue (std::locale::classic());
    // Differences past the sixth digit vanish: 120.00001 and 120 both give "120" and so share a
    // rendering.
    text.precision (6);
    text << number;
    return text.str();
}

/** A parameter of the slices' name whose list holds the values the sequencer published last. Its
    own value stays undefined: it is the value of the slice now playing, which moves while a
    rendering runs and names nothing about the settings. */
hrbControllableAPI::ParameterDefPtr snapshotOfSlices (const SliceSequencer& sequencer)
{
    auto& slices = sequencer.getSlicesParameter();
    auto copy = ParameterTypes::floatType().createParameter (slices.getName());
    copy->getValue()->setUndefined();

    // Without a published list no values are added, but the parameter still goes into the
    // settings.
    if (const auto list = sequencer.getLatestSliceList())
        for (int i = 0; i < list->getNumValues(); ++i)
            copy->getValueList()->addDouble (list->getValue (i));

    return copy;
}

// Tells whether slices alone call for a rendering; a sequencer that has published no list counts
// as unchanged.
bool publishedSlicesDiffer (const SliceSequencer& sequencer)
{
    const auto list = sequencer.getLatestSliceList();
    if (list == nullptr)
        return false;

    // Neutral is taken from the parameter's own default, so one test serves both the added pitch
    // and the multiplied formant.
    const double neutral = sequencer.getSlicesParameter().getDefaultValue()->getAsDouble();
    for (int i = 0; i < list->getNumValues(); ++i)
        if (std::abs (list->getValue (i) - neutral) > sliceTolerance)
            return true;

    return false;
}
} // namespace

VendrilLoopPreRenderChain::VendrilLoopPreRenderChain (LoopSampleHost& owningLoop, SnapParameterFactory& snapFactory,
                                                      hrbControllableAPI::Parameter& masterTempo)
    : VendrilLoopPreRenderChain (owningLoop, snapFactory, masterTempo, hrbControllableAudio::KelvaneEngineFactory::getInstance())
{
}

VendrilLoopPreRenderChain::VendrilLoopPreRenderChain (LoopSampleHost& owningLoop, SnapParameterFactory& snapFactory,
                                                      hrbControllableAPI::Parameter& masterTempo, hrbControllableAudio::StretchEngineFactory& engineFactory)
    : loop (owningLoop),
      masterBpm (&masterTempo),
      memory (new hrbControllableAudio::MemoryAudioSource()),
      timeStretch (new hrbControllableAudio::KelvaneAudioSource (false, engineFactory)),
      limiter (new hrbControllableAudio::BlockSizeLimitingSource()),
      adjusting (*ParameterTypes::boolType().createParameter ("adjusting")),
      rendering (*ParameterTypes::boolType().createParameter ("rendering"))
{
    auto& stretch = timeStretch->getStretchFactorParameter();
    // Follows the stretch factor through the inversion, so a factor of 1.25 reads here as 0.8. The
    // timeline below needs it, so it is made first.
    inverseStretchFactor = stretch.createForwardingCopy ("inverseStretchFactor", nullptr);
    inverseStretchFactor->setValueModifier (new hrbControllableLib::InversionValueModifier());

    createEventDispatch (*new hrbControllableLib::ForwardToFirstStrategy(),
                         new VendrilLoopTimeline (*memory->getParameter ("totalLength"), *inverseStretchFactor));
    // The order sets the signal path: memory, then stretch, then limiter.
    setRootAudioSource (*memory, false);
    appendProvider (*timeStretch);
    limiter->getMaxBlockSizeParameter().getValue()->setFromInt (PlayerLimits::engineBlockSize);
    appendProvider (*limiter);

    // Pitch is an offset with neutral 0, and the fine control adds up to half a step either way;
    // formant is a factor with neutral 1. needsProcessing compares with these same neutral values.
    pitchXy.minimum.set (-12.0);
    pitchXy.maximum.set (12.0);
    pitchXy.defaultValue.set (0.0);
    pitchFine.minimum.set (-0.5);
    pitchFine.maximum.set (0.5);
    pitchFine.defaultValue.set (0.0);
    formantXy.minimum.set (0.5);
    formantXy.maximum.set (2.0);
    formantXy.defaultValue.set (1.0);

    auto& events = *getEventQueue();
    pitchSequencer = new SliceSequencer (timeStretch->getPitchSemitonesParameter(), events, snapFactory);
    // Slice, pad and fine values are summed: 2 + 3 + 0.25 gives a pitch of 5.25.
    pitchSequencer->setCombiner (std::make_unique<AddingValueCombiner> (*pitchSequencer->getSlicesParameter().getValue(), *pitchXy.getParameter().getValue(),
                                                                        *timeStretch->getPitchSemitonesParameter().getValue(), pitchFine.getParameter().getValue()));
    pitchSequencer->rebuildEvents();

    formantSequencer = new SliceSequencer (timeStretch->getFormantFactorParameter(), events, snapFactory);
    // The formant multiplies instead, so a slice of 1.5 and a pad value of 0.5 give 0.75. It has
    // no fine control, hence the null.
    formantSequencer->setCombiner (std::make_unique<MultiplyingValueCombiner> (*formantSequencer->getSlicesParameter().getValue(),
                                                                               *formantXy.getParameter().getValue(),
                                                                               *timeStretch->getFormantFactorParameter().getValue(), nullptr));
    formantSequencer->rebuildEvents();

    getDispatchingControllable()->addParameter (&adjusting.getParameterDef(), true);
    getDispatchingControllable()->addParameter (&rendering.getParameterDef(), true);
}

VendrilLoopPreRenderChain::~VendrilLoopPreRenderChain()
{
    // The memory source was given the address of a buffer inside sourceSample, so it must let go
    // before the chain's reference to that sample ends.
    memory->setBuffer (nullptr, false);
}

void VendrilLoopPreRenderChain::installPreparedSample (const juce::String& url, PreparedSample::Ptr sample)
{
    // Locals are destroyed in reverse order, so this must stay declared before the lock. Swapped,
    // a last reference could free a whole sample while other threads wait for sourceLock.
    PreparedSample::Ptr previous; // let go after the lock is left
    const juce::ScopedLock hold (sourceLock);
    // The memory source moves to the new buffer before the old sample is released. A null sample
    // leaves it without a buffer, yet the URL is still stored.
    memory->setBuffer (sample != nullptr ? &sample->getForwardBuffer() : nullptr, false);
    previous = std::exchange (sourceSample, std::move (sample));
    sourceUrl = url;
}

// After this a new install is needed before the job can render again. When the source itself is
// the result, the job holds its own reference and the sample lives on.
void VendrilLoopPreRenderChain::dropSourceSample()
{
    PreparedSample::Ptr previous;
    const juce::ScopedLock hold (sourceLock);
    memory->setBuffer (nullptr, false);
    previous = std::exchange (sourceSample, nullptr);
}

// The counted reference keeps the sample alive for the caller even if another thread replaces it
// right afterwards.
PreparedSample::Ptr VendrilLoopPreRenderChain::getSourceSample() const
{
    const juce::ScopedLock hold (sourceLock);
    return sourceSample;
}

juce::String VendrilLoopPreRenderChain::getSourceUrl() const
{
    const juce::ScopedLock hold (sourceLock);
    return sourceUrl;
}

void VendrilLoopPreRenderChain::setMasterBpmParameter (hrbControllableAPI::Parameter& tempo)
{
    const juce::ScopedLock hold (sourceLock);
    masterBpm = &tempo;
}

double VendrilLoopPreRenderChain::getMasterBpm() const
{
    const juce::ScopedLock hold (sourceLock);
    // Read with the lock held, so that the parameter cannot be replaced and freed between fetching
    // the pointer and reading its value.
    return masterBpm->getValue()->getAsDouble();
}

// The job calls this before and after rendering and compares the keys, so unchanged settings must
// give identical text. Changing its parts or their order gives the same settings a new key, under
// which earlier renderings are not found.
juce::String VendrilLoopPreRenderChain::describeRenderSettings()
{
    // A snapshot of this call's own: live parameters by reference, the slice lists as published.
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ReferencingControllable> settings (new hrbControllableLib::ReferencingControllable());
    // Keeps the two slice snapshots alive until they are serialized; the pointers returned by
    // snapshotOfSlices end with the statement that adds them.
    juce::ReferenceCountedArray<hrbControllableAPI::Parameter> held;
    auto add = [&] (hrbControllableAPI::Parameter* parameter) {
        held.add (parameter);
        settings->addParameter (parameter);
    };

    add (loop.findLoopParameter ("sourceBpm"));
    add (loop.findLoopParameter ("relativeBpm"));
    add (&pitchXy.getParameter());
    add (&pitchFine.getParameter());
    add (snapshotOfSlices (*pitchSequencer).get());
    add (&formantXy.getParameter());
    add (snapshotOfSlices (*formantSequencer).get());
    add (loop.findLoopParameter ("crossfadeBufferSize"));
    add (loop.findLoopParameter ("kelvaneProcMode"));

    hrbControllableToolbox::XmlStateSerializer serializer;
    serializer.addControllable (*settings, {});
    // The stretch factor too, not only the tempos it follows from: the sample source writes it
    // when it hears of a new tempo, which may come after the tempo itself.
    auto text = serializer.getStateText() + numberText (getMasterBpm()) + "-stretch" + numberText (getStretchFactor());

    auto* mode = loop.findLoopParameter (loopParameterNames::resamplingMode);
    // A loop without this parameter gets no suffix. In Pitch-Speed mode, tempo 97.5 and stretch
    // 1.25 end the text with "97.5-stretch1.25-beatSynched".
    if (mode != nullptr && mode->getValue()->getAsInt() == ResamplingValueCombiner::pitchSpeedMode)
        text << "-beatSynched";

    return text;
}

double VendrilLoopPreRenderChain::getStretchFactor() const
{
    return timeStretch->getStretchFactorParameter().getValue()->getAsDouble();
}

// On false the job returns the source sample unrendered. With all else neutral, a stretch of
// 1.0005 gives false and 1.002 gives true. Each control is judged alone, so a pad and slices that
// cancel out still cause a rendering. The crossfade size and stretch mode alter the key but are
// not tested here.
bool VendrilLoopPreRenderChain::needsProcessing() const
{
    return std::abs (getStretchFactor() - 1.0) > neutralTolerance || pitchXy.getParameter().getValue()->getAsInt() != 0
           || std::abs (pitchFine.get()) > neutralTolerance || std::abs (formantXy.get() - 1.0) > neutralTolerance
           || publishedSlicesDiffer (*pitchSequencer) || publishedSlicesDiffer (*formantSequencer);
}
