/*
 * Changes one key's loop at a time so that the undo manager can take the change back.
 * AbstractLoopAction saves the loop's state as XML and then calls the subclass's doPerform, which
 * restores another state into the loop, writes single parameters, or does both; undo restores the
 * saved XML. Actions that read a source key prefer a SharedXmlDocument captured before the
 * gesture, because an earlier action of the same transaction may already have changed that key.
 * Moves also queue jobs that hold a prepared sample for a while, and these must be queued before
 * the key lets go of it.
 */
#include "gui/keys/LoopActions.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "player/engine/VendrilEngine.h"

#include <vector>

namespace
{
const juce::Identifier controllableTag ("c"), parameterTag ("p"), prefixAttribute ("prefix"), nameAttribute ("name");

// The name must be one the loop has: the controllable, the parameter and its value are all used
// without a null check.
hrbControllableAPI::ParameterValue& valueOf (VendrilLoop& loop, const char* name)
{
    return *loop.getControllable()->getParameter (name)->getValue();
}

/** The source's state as the gesture kept it, else as the source loop is now. */
std::unique_ptr<juce::XmlElement> sourceStateFor (VendrilEngine& engine, int sourceKey, const SharedXmlDocument::Ptr& kept)
{
    // An empty document counts as none, so the live loop is read then. The caller owns the result,
    // so the shared element is copied and stays intact for the other actions that hold it.
    if (kept != nullptr && kept->get() != nullptr)
        return std::make_unique<juce::XmlElement> (*kept->get());

    auto* source = engine.getLoop (sourceKey);
    return source != nullptr ? captureStateAsXml (*source->getControllable()) : nullptr;
}

/** Restores the source's state into the loop; a missing source leaves the loop as it is. */
void copyInto (VendrilLoop& loop, VendrilEngine& engine, int sourceKey, const SharedXmlDocument::Ptr& kept)
{
    if (const auto state = sourceStateFor (engine, sourceKey, kept))
        restoreStateFromXml (*loop.getControllable(), *state);
}
} // namespace

//==================================================================================================
SharedXmlDocument::SharedXmlDocument (const juce::XmlElement& source) : element (std::make_unique<juce::XmlElement> (source)) {}

SharedXmlDocument::SharedXmlDocument (const juce::String& text)
{
    // An empty text gives an empty document without reaching the reader or the log; get() then
    // returns null.
    if (text.isEmpty())
        return;

    // The text is a userbank row's, which may come from someone else's file: read by the safe
    // reader, and a refused one leaves the document empty.
    auto document = hrbControllableToolbox::XmlStateSerializer::readStateDocument (text);

    if (document.outcome == hrbControllableLib::SafeXml::Outcome::parsed)
        element = std::move (document.element);
    else
        hrbControllableToolbox::XmlStateSerializer::logRefusedDocument ("a userbank's state", document);
}

SharedXmlDocument::Ptr SharedXmlDocument::captureLoop (VendrilEngine& engine, int slot)
{
    auto* loop = engine.getLoop (slot);
    if (loop == nullptr)
        return new SharedXmlDocument (juce::String());

    // The constructor takes its own copy, so the captured element may die at the end of this
    // statement.
    return new SharedXmlDocument (*captureStateAsXml (*loop->getControllable()));
}

// Filters by prefix and renames in one pass. With fromPrefix "loop3." and toPrefix "loop10.",
// "loop3.fileName" loses its first 6 characters and becomes "loop10.fileName". The dot belongs in
// the prefix: without it "loop3" would also match the parameters of loop 30. A matching "c"
// without matching parameters still yields an empty "c".
std::unique_ptr<juce::XmlElement> extractLoopState (const juce::XmlElement& state, const juce::String& controllablePrefix,
                                                    const juce::String& fromPrefix, const juce::String& toPrefix)
{
    auto extracted = std::make_unique<juce::XmlElement> ("state");

    for (auto* controllable : state.getChildWithTagNameIterator (controllableTag))
    {
        if (controllablePrefix.isNotEmpty() && controllable->getStringAttribute (prefixAttribute) != controllablePrefix)
            continue;

        auto* copy = extracted->createNewChildElement (controllableTag);
        if (controllablePrefix.isNotEmpty())
            copy->setAttribute (prefixAttribute, controllablePrefix);

        // Linked in at the end, in reverse by prepending: appending one by one walks the whole
        // list each time.
        std::vector<std::unique_ptr<juce::XmlElement>> parameters;

        for (auto* parameter : controllable->getChildWithTagNameIterator (parameterTag))
        {
            const auto name = parameter->getStringAttribute (nameAttribute);
            if (! name.startsWith (fromPrefix))
                continue;

            // A copy is renamed, never the original, because the state passed in may be shared.
            auto& renamed = parameters.emplace_back (std::make_unique<juce::XmlElement> (*parameter));
            if (toPrefix.isNotEmpty())
                renamed->setAttribute (nameAttribute, toPrefix + name.substring (fromPrefix.length()));
        }

        // Walking A, B, C backwards and prepending each gives A, B, C again, so the original order
        // survives. release() hands each element over to its new parent, which deletes it from
        // then on.
        for (auto parameter = parameters.rbegin(); parameter != parameters.rend(); ++parameter)
            copy->prependChildElement (parameter->release());
    }

    return extracted;
}

//==================================================================================================
int PreventSampleDeallocationJob::run (SamplePoolManager&)
{
    // Dropping the reference is the whole work of the job; until then its mere presence in the
    // queue keeps the sample referenced.
    kept = nullptr;
    return 0;
}

// Call this before the slot's state changes: the job takes the prepared sample the loop has at
// this moment, and after the change that would be a different one or none.
void PreventSampleDeallocationJob::keepSampleOfSlot (VendrilEngine& engine, int slot)
{
    auto* loop = engine.getLoop (slot);
    if (loop == nullptr)
        return;

    SamplePreparationJob::Ptr job (new PreventSampleDeallocationJob (loop->getSampleSource().getPreparedSample()));
    // The start time is absolute: a job queued at 10000 ms may not run before 13000 ms.
    job->setEarliestStart (juce::Time::currentTimeMillis() + keepMilliseconds);
    engine.getSampleManager().getPreparationThread().addJob (job, false);
}

//==================================================================================================
AbstractLoopAction::AbstractLoopAction (VendrilEngine& engineToChange, int keyToChange) : engine (engineToChange), key (keyToChange) {}

AbstractLoopAction::~AbstractLoopAction() = default;

// The capture has to come before doPerform, as undo has nothing else to go back to. A refused
// action returns before it, so neither the loop nor the saved state is touched, and the undo
// manager does not record an action that returns false.
bool AbstractLoopAction::perform()
{
    if (! canPerform())
        return false;

    savedState = captureStateAsXml (*getLoop().getControllable());
    return doPerform();
}

// Only a restore result of 0 counts as success. The saved state is kept, not consumed, and the
// next perform replaces it.
bool AbstractLoopAction::undo()
{
    return restoreStateFromXml (*getLoop().getControllable(), *savedState) == 0;
}

// Looked up on each call instead of being stored. The key must be a slot the engine has, since the
// result is dereferenced unchecked.
VendrilLoop& AbstractLoopAction::getLoop() const
{
    return *engine.getLoop (key);
}

void AbstractLoopAction::setBool (const char* name, bool value) const
{
    valueOf (getLoop(), name).setFromBool (value);
}

void AbstractLoopAction::setDouble (const char* name, double value) const
{
    valueOf (getLoop(), name).setFromDouble (value);
}

//==================================================================================================
bool ClearKeyAction::doPerform()
{
    // The default state goes in first, so that "trigger" ends up off whatever that state holds for
    // it.
    restoreStateFromXml (*getLoop().getControllable(), engine.getDefaultLoopState());
    setBool ("trigger", false);
    return true;
}

//==================================================================================================
CopyLoopAction::CopyLoopAction (VendrilEngine& engineToChange, int keyToChange, int source, hrbControllableAPI::Parameter& editLoop,
                                SharedXmlDocument::Ptr keptSource)
    : AbstractLoopAction (engineToChange, keyToChange), sourceKey (source), editLoopIndex (editLoop), sourceState (std::move (keptSource))
{
}

// "adjusting" is raised after the copy, because the restored state could otherwise overwrite it.
// In a transaction of several copies each one sets the edit loop, so the last key filled keeps it.
bool CopyLoopAction::doPerform()
{
    copyInto (getLoop(), engine, sourceKey, sourceState);
    setBool ("adjusting", true);
    editLoopIndex.getValue()->setFromInt (key);
    return true;
}

//==================================================================================================
MoveLoopAction::MoveLoopAction (VendrilEngine& engineToChange, int keyToChange, int source, hrbControllableAPI::Parameter& editLoop,
                                SharedXmlDocument::Ptr keptSource, bool clearTheSource)
    : CopyLoopAction (engineToChange, keyToChange, source, editLoop, std::move (keptSource)),
      clearSourceAction (engineToChange, source),
      clearSource (clearTheSource)
{
}

bool MoveLoopAction::perform()
{
    // This also stops a move of a key onto itself: the copy refuses, and going on would clear the
    // very loop that was to be kept.
    if (! CopyLoopAction::perform())
        return false;

    if (! clearSource)
        return true;

    // Held before the clear, which makes the source leave its sample while the target may still be
    // asking for it. The clear saves the source's state itself; the copy wrote only to the other
    // key, so that state is still the one from before this action.
    PreventSampleDeallocationJob::keepSampleOfSlot (engine, sourceKey);
    return clearSourceAction.perform();
}

bool MoveLoopAction::undo()
{
    // The same precaution in the other direction: the target is about to leave the sample that the
    // source will name again.
    PreventSampleDeallocationJob::keepSampleOfSlot (engine, key);

    if (! CopyLoopAction::undo())
        return false;

    // The clear is undone only if it was performed. Otherwise the source belongs to another action
    // of the gesture, which restores it by its own undo.
    return ! clearSource || clearSourceAction.undo();
}

//==================================================================================================
ChromaticMapAction::ChromaticMapAction (VendrilEngine& engineToChange, int keyToChange, int source, int semitonesToSet,
                                        SharedXmlDocument::Ptr keptSource)
    : AbstractLoopAction (engineToChange, keyToChange), sourceKey (source), semitones (semitonesToSet), sourceState (std::move (keptSource))
{
}

bool ChromaticMapAction::doPerform()
{
    copyInto (getLoop(), engine, sourceKey, sourceState);
    // Written after the copy, which brings the source's own pitch along and would replace this
    // value.
    valueOf (getLoop(), "pitchSemitones.xyMode").setFromInt (semitones);
    setBool ("adjusting", true);
    return true;
}

//==================================================================================================
SliceMapAction::SliceMapAction (VendrilEngine& engineToChange, int keyToChange, int source, int sliceToMap, SharedXmlDocument::Ptr keptSource)
    : AbstractLoopAction (engineToChange, keyToChange), sourceKey (source), slice (sliceToMap), sourceState (std::move (keptSource))
{
}

bool SliceMapAction::doPerform()
{
    copyInto (getLoop(), engine, sourceKey, sourceState);

    // Read from this key after the copy, so these are the boundaries that came with the source's
    // state.
    const auto* boundaries = getLoop().getLoopSnapTimesParameter().getValueList();
    const int numSlices = boundaries != nullptr ? boundaries->size() - 1 : 0;
    // Without a usable slice the key stays a plain copy of the source. True is still returned,
    // because the loop has changed and must remain undoable.
    if (numSlices < 1 || slice < 0 || slice >= numSlices)
        return true;

    const double begin = boundaries->get (slice)->getAsDouble();
    // With 5 values there are 4 slices: slice 1 runs from value 1 to value 2, while slice 3 starts
    // at value 3 and ends at value (3 + 1) mod 4 = 0, the first boundary.
    const double end = boundaries->get ((slice + 1) % numSlices)->getAsDouble();

    setDouble ("beginLoopFraction", begin);
    setDouble ("endLoopFraction", end);
    // The pending range is what each pass ends with; it must name the slice too, or the first
    // pass hands the loop back the source's own begin.
    setDouble ("nextBeginLoop", begin);
    // The length is an equal share of the whole, 0.25 for 4 slices, and is not measured from the
    // two boundaries.
    setDouble ("nextLoopLength", 1.0 / numSlices);
    setDouble ("nextEndLoop", end);
    return true;
}

//==================================================================================================
LoadSampleFromFileAction::LoadSampleFromFileAction (VendrilEngine& engineToChange, int keyToChange, hrbControllableAPI::Parameter& editLoop,
                                                    const juce::String& sampleUrl, int pitchSemitones, double formantFactor)
    : AbstractLoopAction (engineToChange, keyToChange), editLoopIndex (editLoop), url (sampleUrl), pitch (pitchSemitones), formant (formantFactor)
{
}

bool LoadSampleFromFileAction::doPerform()
{
    auto& loop = getLoop();
    valueOf (loop, "fileName").setFromString (url);

    // Both limits are included, so noPitch (-13) falls just outside and the formant factor is then
    // ignored as well.
    if (pitch >= -12 && pitch <= 12)
    {
        valueOf (loop, "pitchSemitones.xyMode").setFromInt (pitch);
        valueOf (loop, "formantFactor.xyMode").setFromDouble (formant);
        loop.getSampleSource().setAdjusting();
    }

    editLoopIndex.getValue()->setFromInt (key);
    return true;
}

//==================================================================================================
LoadUsersampleDbAction::LoadUsersampleDbAction (VendrilEngine& engineToChange, int keyToChange, int userbankLoop,
                                                const SharedXmlDocument& userbankState)
    : AbstractLoopAction (engineToChange, keyToChange)
{
    // Stands in for an empty userbank document: nothing is extracted from it, and performing then
    // restores no parameters. The extraction happens here, so the userbank's document need not
    // outlive the constructor.
    const juce::XmlElement empty ("state");
    loopState = extractLoopState (userbankState.get() != nullptr ? *userbankState.get() : empty, "engine",
                                  "loop" + juce::String (userbankLoop) + ".", "loop" + juce::String (keyToChange) + ".");
}

bool LoadUsersampleDbAction::doPerform()
{
    hrbControllableToolbox::XmlStateSerializer serializer;
    // The prefix must equal the "engine" that the constructor extracted under. The parameter names
    // already carry this key's "loop" prefix, so restoring through the whole dispatcher reaches
    // this loop alone.
    serializer.addControllable (engine.getDispatcher(), "engine");
    serializer.restoreFromXml (*loopState);

    engine.getMasterBpmParameter().notifyListeners (false);
    setBool ("adjusting", true);
    return true;
}

//==================================================================================================
PasteLoopParametersAction::PasteLoopParametersAction (VendrilEngine& engineToChange, int keyToChange, SharedXmlDocument::Ptr copiedSettings)
    : AbstractLoopAction (engineToChange, keyToChange), settings (std::move (copiedSettings))
{
}

bool PasteLoopParametersAction::doPerform()
{
    if (settings != nullptr && settings->get() != nullptr)
    {
        // Without the copied sample name the key keeps its own sample and loads nothing.
        juce::XmlElement withoutSample (*settings->get());
        // Works on the local copy, so the copied settings can be pasted again with their sample
        // name intact. Each removal deletes the element found, hence the fresh search from the
        // controllable afterwards; it ends once no "fileName" is left, even if there were several.
        for (auto* controllable : withoutSample.getChildWithTagNameIterator (controllableTag))
            for (auto* parameter = controllable->getChildByAttribute (nameAttribute, "fileName"); parameter != nullptr;
                 parameter = controllable->getChildByAttribute (nameAttribute, "fileName"))
                controllable->removeChildElement (parameter, true);

        restoreStateFromXml (*getLoop().getControllable(), withoutSample);
    }

    engine.getMasterBpmParameter().notifyListeners (false);
    return true;
}
