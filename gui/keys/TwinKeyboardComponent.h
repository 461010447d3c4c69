#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "gui/keys/KeyCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ScreenShell;
class TwinKeyboardComponent;
class VendrilLoop;
class VendrilPlayerInstance;

/** One key of the twin keyboard: the view of one slot's loop. It paints whether the slot holds a
    sample, is busy (loading or rendering), triggered or playing, selected or drop-highlighted,
    and its colour tag, and repaints whenever one of those parameters of its loop changes. Message
    thread. */
class AbstractKey : public juce::Component, public hrbControllableAPI::ParameterChangeListener, public juce::DragAndDropTarget
{
public:
    AbstractKey (int keyIndex, VendrilPlayerInstance& instance, TwinKeyboardComponent& keyboard);
    ~AbstractKey() override;

    int getKeyIndex() const noexcept { return index; }

    /** The colours of the key's vertical gradient, top and bottom. */
    virtual void getKeyColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing, bool selected, bool mouseOver, bool busy,
                                bool hasSample) const = 0;
    virtual bool isWhiteKey() const = 0;

    /** A left click without shift, ctrl or alt on a key that has a sample or sounds: asks the
        loop to switch its trigger over and selects the key alone. Returns whether it did. */
    virtual bool handlePlainClick (const juce::MouseEvent& event);

    /** Marks the key as one that a drop would fill. */
    void setDropHighlight (bool highlighted);
    bool isDropHighlighted() const noexcept { return dropHighlight; }

    void paint (juce::Graphics& g) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Press: a plain click plays. Release: a click with a modifier (or the middle button) goes to
        the keyboard; otherwise, without trigger play mode, the key stops, so that it sounds while
        it is held. Drag with alt or the middle button: the key (with the selection) is dragged
        onto other keys. Many window managers take alt-clicks for themselves, hence the middle
        button. */
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    // Drops of other keys and of browser items; the keyboard decides what they do.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    const int index;
    TwinKeyboardComponent& keyboard;
    juce::ReferenceCountedObjectPtr<VendrilLoop> loop;
    hrbControllableLib::BoolShortcutValue triggerPlayMode, playingValue, triggerValue, loading, rendering;
    hrbControllableLib::IntShortcutValue totalLength;
    hrbControllableAPI::ParameterPtr colourCode;
    /** The loop parameters the key repaints on. */
    juce::Array<hrbControllableAPI::ParameterPtr> watched;
    bool dropHighlight = false;
};

class WhiteKey final : public AbstractKey
{
public:
    using AbstractKey::AbstractKey;

    void getKeyColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing, bool selected, bool mouseOver, bool busy,
                        bool hasSample) const override;
    bool isWhiteKey() const override { return true; }
};

class BlackKey final : public AbstractKey
{
public:
    using AbstractKey::AbstractKey;

    void getKeyColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing, bool selected, bool mouseOver, bool busy,
                        bool hasSample) const override;
    bool isWhiteKey() const override { return false; }
};

/** The 72 key slots of the engine as two rows of three octaves (slots 0 … 35 below, 36 … 71
    above), the ordered selection of keys, and "mappingMode", which says what dropping a key on a
    key does ("Copy", "Move", "Chromatic", "Slices"). The edit loop follows the selection: the
    last key selected becomes it, and a key made the edit loop elsewhere becomes the selection.
    Every change of the selection sends a change message. It is the command target of the key
    commands (KeyCommands); commands it does not know go to the first parent that is a command
    target. Message thread. */
class TwinKeyboardComponent : public juce::Component,
                              public hrbControllableAPI::ParameterChangeListener,
                              public juce::ApplicationCommandTarget,
                              public juce::ChangeBroadcaster
{
public:
    static constexpr int numKeys = 72;

    /** The shell (null: none) switches to the loop view, shows the key menu and the loop
        information line, and runs the key commands' exports. */
    explicit TwinKeyboardComponent (ScreenShell* shell = nullptr);
    ~TwinKeyboardComponent() override;

    /** Binds the keyboard to the instance's engine, registers the key commands with the
        instance's command manager and builds the keys; once. */
    void connect (VendrilPlayerInstance& instance);

    /** The instance given to connect, null before. */
    VendrilPlayerInstance* getPlayerInstance() const noexcept { return instance; }

    /** A click with a modifier on a loaded key: the right button selects the key (alone, unless it
        is selected) and shows the key menu, alt (or the middle button) opens the key in the loop
        view, ctrl adds the key to the selection or takes it out, shift adds the loaded keys from
        the last selected one up to this one. Returns true when the click was used up. */
    virtual bool keyClicked (int keyIndex, const juce::MouseEvent& event);

    /** Tags every selected key with the colour of the key menu's colour item (colourCodeForMenuItem);
        any other item changes nothing. */
    void applyColourTag (int menuItemId);

    /** The key alone is selected and becomes the edit loop; a negative index clears the
        selection. */
    virtual void selectSingleKey (int keyIndex);
    void addToSelection (int keyIndex);
    void removeFromSelection (int keyIndex);
    virtual bool isKeySelected (int keyIndex) const;
    const juce::Array<int>& getSelectedKeys() const noexcept { return selection; }

    /** The first loop without a sample, from slot 0 up; null when every slot holds one. */
    VendrilLoop* findFirstEmptyLoop() const;

    hrbControllableAPI::ParameterPtr getEditLoopIndexParameter() const;
    hrbControllableAPI::Parameter& getMappingModeParameter() const noexcept { return *mappingMode; }
    void setMappingMode (int choiceIndex);

    /** Whether a drag of that kind may end on a key: another key, or the text of browser items
        ("vendril:", "userbank:" or "usersample:" URLs, several joined by "|"). */
    static bool isKeyDrop (const juce::DragAndDropTarget::SourceDetails& details);

    /** The keys that the drop on the target key would fill: for a key by the mapping mode (as
        many keys as are selected, an octave either side, or one per slice), for sample URLs one
        per URL, for a userbank every key; only slots 0 … 71. */
    juce::Array<int> getKeysFilledByDrop (int targetKey, const juce::DragAndDropTarget::SourceDetails& details) const;

    /** Performs the drop on the target key as one named transaction and clears the highlight it
        set. */
    void dropOnKey (int targetKey, const juce::DragAndDropTarget::SourceDetails& details);

    /** Names the loop (null: none) in the shell's loop information line. */
    void showInLoopInfo (VendrilLoop* loop);

    /** The key of the slot, or null before connect and outside 0 … 71. */
    AbstractKey* getKey (int keyIndex) const noexcept { return keys[keyIndex]; }

    /** Where the key of the slot lies in a keyboard of the size: two rows, 21 white keys each,
        black keys centred on the right edge of the white key before them. */
    static juce::Rectangle<int> getKeyBounds (int keyIndex, int width, int height);
    static bool isBlackKeySlot (int keyIndex);

    /** The slots from first on, count of them, as far as they lie in 0 … 71. */
    static juce::Array<int> keysFrom (int first, int count);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commandIds) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    void repaintKeys (const juce::Array<int>& keyIndexes);

    /** The key menu through the shell's dialog service, with this keyboard as the first
        target of the commands; the chosen colour goes to the selected keys. */
    void showKeyMenu();
    void dropUrls (int targetKey, const juce::String& text);
    void dropKey (int targetKey, int sourceKey);

    ScreenShell* const shell;
    VendrilPlayerInstance* instance = nullptr;
    hrbControllableLib::IntShortcutValue editLoopIndex;
    juce::Array<int> selection;
    juce::OwnedArray<AbstractKey> keys;
    hrbControllableAPI::ParameterPtr mappingMode;
    hrbControllableAPI::ParameterPtr editLoopIndexParameter, triggerPlayMode;
    KeyCommands commands { *this, shell };
};
