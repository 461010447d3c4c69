#pragma once

#include "library/samples/SamplePreparationJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilEngine;
class VendrilLoop;

namespace hrbControllableAPI
{
class Parameter;
}

/** One XML element shared by counted reference: the copied key settings, a userbank's state, or
    the state of a key captured before a gesture changes any key. Message thread. */
class SharedXmlDocument final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SharedXmlDocument>;

    /** Holds a copy of the element. */
    explicit SharedXmlDocument (const juce::XmlElement& element);

    /** Holds the state document of the text, read by XmlStateSerializer::readStateDocument; an
        empty text, or one the reader refuses (logged), leaves the document empty. */
    explicit SharedXmlDocument (const juce::String& text);

    /** The element, or null for an empty document. */
    const juce::XmlElement* get() const noexcept { return element.get(); }

    /** The saved parameters of the slot's loop, or an empty document outside 0 … 71. */
    static Ptr captureLoop (VendrilEngine& engine, int slot);

private:
    std::unique_ptr<juce::XmlElement> element;
};

/** A new "state" element with the saved parameters of one loop taken out of an engine's state:
    of each "c" child whose "prefix" is controllablePrefix (any "c" when that is empty), the "p"
    children whose "name" begins with fromPrefix, renamed to begin with toPrefix instead (kept as
    they are when toPrefix is empty), under a "c" of the same prefix. */
std::unique_ptr<juce::XmlElement> extractLoopState (const juce::XmlElement& state, const juce::String& controllablePrefix,
                                                    const juce::String& fromPrefix, const juce::String& toPrefix);

/** Holds one prepared sample until the preparation thread runs it, and then drops it: a sample
    that one key leaves and another key is about to ask for stays in the pool meanwhile. */
class PreventSampleDeallocationJob final : public SamplePreparationJob
{
public:
    explicit PreventSampleDeallocationJob (PreparedSample::Ptr sampleToKeep) : kept (std::move (sampleToKeep)) {}

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::release; }

    /** How long a kept sample stays at least. */
    static constexpr juce::int64 keepMilliseconds = 3000;

    /** Queues a job that keeps the slot's current prepared sample (none for an empty key) at the
        back of the engine's preparation thread, not to run before keepMilliseconds from now. */
    static void keepSampleOfSlot (VendrilEngine& engine, int slot);

private:
    PreparedSample::Ptr kept;
};

/** An undoable change of one key's loop. perform keeps the loop's saved parameters as they were
    and then changes the loop (doPerform); undo restores what was kept. Every perform captures
    anew, so a redo keeps the state the undo left. Each action counts 10 undo units and is never
    merged with another. Message thread. */
class AbstractLoopAction : public juce::UndoableAction
{
public:
    ~AbstractLoopAction() override;

    /** False, changing nothing, when canPerform refuses; else captures and returns doPerform. */
    bool perform() override;

    /** True when the kept state was restored. */
    bool undo() override;

    int getSizeInUnits() override { return 10; }

protected:
    AbstractLoopAction (VendrilEngine& engine, int key);

    virtual bool canPerform() { return true; }
    virtual bool doPerform() = 0;

    /** The loop of the action's key. */
    VendrilLoop& getLoop() const;

    /** Writes a loop parameter of the action's key. */
    void setBool (const char* name, bool value) const;
    void setDouble (const char* name, double value) const;

    VendrilEngine& engine;
    const int key;

private:
    std::unique_ptr<juce::XmlElement> savedState = std::make_unique<juce::XmlElement> ("empty");
};

/** Empties the key: a fresh loop's parameters and "trigger" off. */
class ClearKeyAction final : public AbstractLoopAction
{
public:
    ClearKeyAction (VendrilEngine& engineToChange, int keyToClear) : AbstractLoopAction (engineToChange, keyToClear) {}

private:
    bool doPerform() override;
};

/** Gives the key the parameters of the source key's loop, raises its "adjusting" and makes it the
    edit loop. sourceState is the source as a gesture found it before its first change (null: the
    source as it is when the action performs). An action whose source is its own key refuses to
    perform and so changes nothing. */
class CopyLoopAction : public AbstractLoopAction
{
public:
    CopyLoopAction (VendrilEngine& engine, int key, int sourceKey, hrbControllableAPI::Parameter& editLoopIndex,
                    SharedXmlDocument::Ptr sourceState = nullptr);

protected:
    bool canPerform() override { return sourceKey != key; }
    bool doPerform() override;

    const int sourceKey;

private:
    hrbControllableAPI::Parameter& editLoopIndex;
    const SharedXmlDocument::Ptr sourceState;
};

/** A copy that then empties the source key, unless clearSource is false (the source is itself a
    target of the same gesture and gets its loop from another action). Both keys keep their
    prepared samples alive for a while, so that the key which now names a sample finds it in the
    pool instead of loading it again. */
class MoveLoopAction final : public CopyLoopAction
{
public:
    MoveLoopAction (VendrilEngine& engine, int key, int sourceKey, hrbControllableAPI::Parameter& editLoopIndex,
                    SharedXmlDocument::Ptr sourceState = nullptr, bool clearSource = true);

    bool perform() override;
    bool undo() override;

private:
    ClearKeyAction clearSourceAction;
    const bool clearSource;
};

/** Copies the source loop into the key with "pitchSemitones.xyMode" set to semitones and
    "adjusting" raised; the edit loop stays. sourceState as for CopyLoopAction. */
class ChromaticMapAction final : public AbstractLoopAction
{
public:
    ChromaticMapAction (VendrilEngine& engine, int key, int sourceKey, int semitones, SharedXmlDocument::Ptr sourceState = nullptr);

private:
    bool doPerform() override;

    const int sourceKey;
    const int semitones;
    const SharedXmlDocument::Ptr sourceState;
};

/** Copies the source loop into the key and narrows it to one slice of its "loopSnapTimes"
    boundaries (n values, n − 1 slices): the range from value slice to value (slice + 1) mod
    (n − 1), so the last slice ends at the first boundary, now and after every pass. The edit
    loop stays. sourceState as for CopyLoopAction. */
class SliceMapAction final : public AbstractLoopAction
{
public:
    SliceMapAction (VendrilEngine& engine, int key, int sourceKey, int slice, SharedXmlDocument::Ptr sourceState = nullptr);

private:
    bool doPerform() override;

    const int sourceKey;
    const int slice;
    const SharedXmlDocument::Ptr sourceState;
};

/** Loads a sample URL or file path into the key and makes it the edit loop. A pitch in −12 … 12
    also sets the sample's "pitchSemitones.xyMode" and "formantFactor.xyMode" and raises its
    adjusting flag; noPitch (and any other pitch) leaves both alone. */
class LoadSampleFromFileAction final : public AbstractLoopAction
{
public:
    static constexpr int noPitch = -13;

    LoadSampleFromFileAction (VendrilEngine& engine, int key, hrbControllableAPI::Parameter& editLoopIndex, const juce::String& url,
                              int pitchSemitones = noPitch, double formantFactor = 1.0);

private:
    bool doPerform() override;

    hrbControllableAPI::Parameter& editLoopIndex;
    const juce::String url;
    const int pitch;
    const double formant;
};

/** Gives the key the loop that a userbank's state holds at userbankLoop, then makes "masterBpm"
    notify again and raises the key's "adjusting". Keeps only that loop's part of the state. */
class LoadUsersampleDbAction final : public AbstractLoopAction
{
public:
    LoadUsersampleDbAction (VendrilEngine& engine, int key, int userbankLoop, const SharedXmlDocument& userbankState);

private:
    bool doPerform() override;

    std::unique_ptr<juce::XmlElement> loopState;
};

/** Applies copied key settings to the key, all but its sample: the key keeps its own "fileName"
    and loads nothing. Then "masterBpm" notifies again. */
class PasteLoopParametersAction final : public AbstractLoopAction
{
public:
    PasteLoopParametersAction (VendrilEngine& engine, int key, SharedXmlDocument::Ptr settings);

private:
    bool doPerform() override;

    const SharedXmlDocument::Ptr settings;
};
