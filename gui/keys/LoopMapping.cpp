/*
 * Turns the drop of one key on another into a single undo transaction made of one loop action per
 * target key. Copy and move pair the selected keys with consecutive targets; the other modes
 * spread one source loop over several keys. In each mode the source states are captured before the
 * first action runs, because the targets may include the sources.
 */
#include "gui/keys/LoopMapping.h"

#include "gui/keys/LoopActions.h"
#include "player/engine/VendrilEngine.h"

namespace
{
const juce::String& nameOf (int slot)
{
    return VendrilEngine::getSlotName (slot);
}

juce::Array<int> copyOrMove (VendrilEngine& engine, juce::UndoManager& undoManager, bool move, const juce::Array<int>& selection,
                             int sourceKey, int targetKey)
{
    const int n = selection.size();
    // Targets past the last slot are dropped: 5 loops from key 70 fill only 70 and 71.
    const int lastFilled = juce::jmin (targetKey + n - 1, VendrilEngine::numLoops - 1);
    const juce::String verb = move ? "Move" : "Copy";

    undoManager.beginNewTransaction (n == 1 ? verb + " loop from " + nameOf (sourceKey) + " to " + nameOf (targetKey)
                                            : verb + " " + juce::String (n) + " loops " + " to " + nameOf (targetKey) + "-" + nameOf (lastFilled));

    // Every source as it was before the first key changes: a later source may be an earlier
    // target.
    juce::ReferenceCountedArray<SharedXmlDocument> sources;
    for (const int source : selection)
        sources.add (SharedXmlDocument::captureLoop (engine, source));

    juce::Array<int> filled;
    for (int i = 0; i < n && targetKey + i <= lastFilled; ++i)
        filled.add (targetKey + i);

    auto& editLoopIndex = *engine.getEditLoopIndexParameter();
    // Moving keys 3 and 4 to key 4 fills 4 and 5. Key 3 is not among the filled and gets cleared;
    // key 4 is, so clearing it would wipe the loop it has just received. The undo manager owns the
    // actions.
    for (int i = 0; i < filled.size(); ++i)
    {
        const int source = selection[i];
        if (move)
            undoManager.perform (new MoveLoopAction (engine, filled[i], source, editLoopIndex, sources[i], ! filled.contains (source)), {});
        else
            undoManager.perform (new CopyLoopAction (engine, filled[i], source, editLoopIndex, sources[i]), {});
    }

    return filled;
}
} // namespace

juce::Array<int> performLoopMapping (VendrilEngine& engine, juce::UndoManager& undoManager, LoopMappingMode mode,
                                     const juce::Array<int>& selection, int sourceKey, int targetKey)
{
    if (sourceKey == targetKey)
        return {};

    if (mode == LoopMappingMode::copy || mode == LoopMappingMode::move)
        return copyOrMove (engine, undoManager, mode == LoopMappingMode::move, selection, sourceKey, targetKey);

    const auto source = SharedXmlDocument::captureLoop (engine, sourceKey);
    const int lastSlot = VendrilEngine::numLoops - 1;

    if (mode == LoopMappingMode::chromatic)
    {
        undoManager.beginNewTransaction ("Chromatic Map from " + nameOf (sourceKey) + " to " + nameOf (targetKey));
        // The target itself gets 0 semitones. A target of 5 reaches keys 0 to 17, transposed by -5
        // to 12; the range is cut at the first and last slot.
        for (int key = juce::jmax (0, targetKey - 12); key <= juce::jmin (lastSlot, targetKey + 12); ++key)
            undoManager.perform (new ChromaticMapAction (engine, key, sourceKey, key - targetKey, source), {});
        return {};
    }

    undoManager.beginNewTransaction ("Slice-Map from " + nameOf (sourceKey) + " to " + nameOf (targetKey));
    // Counted before any action runs, as the source may be among the keys to fill. With 9
    // boundaries and target 68, slices 0 to 3 land on keys 68 to 71 and the other four are left
    // out; without boundaries no key changes.
    const auto* boundaries = engine.getLoop (sourceKey)->getLoopSnapTimesParameter().getValueList();
    const int numSlices = boundaries != nullptr ? boundaries->size() - 1 : 0;
    for (int key = targetKey; key < targetKey + numSlices && key <= lastSlot; ++key)
        undoManager.perform (new SliceMapAction (engine, key, sourceKey, key - targetKey, source), {});
    return {};
}
