/*
 * Draws and runs the on-screen keyboard, on which a press plays a slot's loop and modified clicks,
 * drags and drops select, map and load loops. Presses and drags start in the key objects, which
 * handle plain play themselves and pass modified clicks and drops up to the keyboard component.
 * That component owns the ordered selection and keeps it in step with the engine's edit loop index
 * through a parameter listener, so the selection must be updated before the index is written.
 * Drops become undoable actions on the engine, and the keys repaint through their own listeners.
 * Nothing is usable until connect has run.
 */
#include "gui/keys/TwinKeyboardComponent.h"

#include "framework/lib/parameters/ParameterTypes.h"
#include "gui/api/ScreenShell.h"
#include "gui/keys/KeyContextMenu.h"
#include "gui/keys/LoopActions.h"
#include "gui/keys/LoopMapping.h"
#include "gui/look/Palette.h"
#include "gui/look/dialogs/DialogService.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "player/userbank/UserbankActions.h"

namespace
{
const juce::Colour keyboardFrame { 0xff1b1b1b }, sampleOutline { 0xff676767 }, busyColour { 0xff676767 };

/** Moves each colour channel towards 255: 255 − (255 − v) / (1 + amount), truncated. */
juce::Colour brightened (juce::Colour colour, float amount)
{
    // With amount 0.4, a channel of 100 becomes 255 − 155 / 1.4 = 144.3, stored as 144, while 255
    // stays 255. A negative amount could push the result below 0, outside what a uint8 holds, so
    // the amount must not be negative.
    auto towardsWhite = [amount] (juce::uint8 v) { return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (v)) / (1.0f + amount)); };
    return juce::Colour (towardsWhite (colour.getRed()), towardsWhite (colour.getGreen()), towardsWhite (colour.getBlue()), colour.getAlpha());
}

/** The colours both kinds of key share while they sound; false when the key is silent. */
bool soundingColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing)
{
    // A silent key leaves both colours untouched, so the caller has to fill them in when this
    // returns false.
    if (! trigger && ! playing)
        return false;

    // The full highlight needs trigger and playing together. With just one of them, as when a loop
    // is triggered but not yet playing, the paler shade is used.
    top = juce::Colours::black;
    bottom = trigger && playing ? Palette::highlightColour : brightened (Palette::highlightColour, 0.4f);
    return true;
}

// Changes the lower colour alone, and has to run after the key's state has chosen it, since the
// shade is derived from that colour.
void darkenWhenPointedAt (juce::Colour& bottom, bool mouseOver)
{
    if (mouseOver)
        bottom = bottom.darker (0.2f);
}

// The order must match LoopMappingMode: the choice index is cast straight to that enum when a key
// is dropped. The first entry is the mode a new keyboard starts with.
const char* const mappingModes[] = { "Copy", "Move", "Chromatic", "Slices" };

// These are compared with the start of the whole drop text, so for several URLs joined by "|" the
// first one decides how all of them are treated.
const char* const sampleScheme = "vendril:";
const char* const usersampleScheme = "usersample:";
const char* const userbankScheme = "userbank:";

/** The source as a key of the keyboard, or null for any other source. */
const AbstractKey* sourceKeyOf (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The source is held as a weak reference, so a component deleted during the drag also gives
    // null here.
    return dynamic_cast<const AbstractKey*> (details.sourceComponent.get());
}

int numSlicesOf (const VendrilLoop& loop)
{
    // The list holds boundaries, not slices: 5 boundaries enclose 4 slices. An empty list gives
    // −1, which keysFrom turns into no keys.
    const auto* boundaries = loop.getLoopSnapTimesParameter().getValueList();
    return boundaries != nullptr ? boundaries->size() - 1 : 0;
}

} // namespace

//==================================================================================================
AbstractKey::AbstractKey (int keyIndex, VendrilPlayerInstance& instance, TwinKeyboardComponent& owner)
    : index (keyIndex), keyboard (owner), loop (instance.getEngine().getLoop (keyIndex))
{
    // The shortcut values are tied to the parameters' own values, so later reads need no lookup by
    // name. The names are dereferenced unchecked and must exist in the loop and the dispatcher.
    triggerPlayMode.rebind (*instance.getEngine().getDispatcher().getParameter ("master.triggerPlayMode")->getValue());
    auto& loopParameters = *loop->getControllable();
    auto valueOf = [&] (const char* name) -> hrbControllableAPI::ParameterValue& { return *loopParameters.getParameter (name)->getValue(); };
    playingValue.rebind (valueOf ("playing"));
    triggerValue.rebind (valueOf ("trigger"));
    loading.rebind (valueOf ("loading"));
    rendering.rebind (valueOf ("rendering"));
    totalLength.rebind (valueOf ("totalLength"));
    colourCode = loopParameters.getParameter ("colourCode");

    // These are the loop parameters that paint reads. The trigger play mode is left out because it
    // matters on release and does not change how the key looks.
    for (const auto* name : { "trigger", "playing", "loading", "rendering", "totalLength", "colourCode" })
    {
        watched.add (loopParameters.getParameter (name));
        watched.getLast()->addListener (this, false);
    }
}

AbstractKey::~AbstractKey()
{
    // The parameters belong to the loop, which can outlive this key, so the listener has to go
    // before the key does. The second argument matches the one used when adding it.
    for (auto& parameter : watched)
        parameter->removeListener (this, false);
}

void AbstractKey::setDropHighlight (bool highlighted)
{
    dropHighlight = highlighted;
    repaint();
}

void AbstractKey::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    // Which parameter changed does not matter, as paint reads all the current values again.
    repaint();
}

void AbstractKey::paint (juce::Graphics& g)
{
    // The tag is stored as a hexadecimal ARGB string; an alpha of 0 means that the key has no tag.
    const auto tag = juce::Colour::fromString (colourCode->getValue()->getAsString());
    const bool busy = loading.get() || rendering.get();
    const bool hasSample = totalLength.get() > 0;
    const bool selected = keyboard.isKeySelected (index);
    // A key that a drop would fill is shaded like one under the mouse. Hovering stops counting
    // while the key is pressed.
    const bool pointedAt = (isMouseOver() && ! isMouseButtonDown()) || dropHighlight;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    juce::Colour top, bottom;
    getKeyColours (top, bottom, triggerValue.get(), playingValue.get(), selected, pointedAt, busy, hasSample);
    // The gradient ends at half the height, so the lower half is filled with the plain bottom
    // colour.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h / 2.0f, false));
    g.fillAll();

    if (busy || tag.getAlpha() != 0)
    {
        const bool white = isWhiteKey();
        // For a height of 100, a white key's bar starts at 88 and is 7 high, a black key's starts
        // at 81 and is 11 high. Selection lifts them to 86 and 78, away from the thick frame. Busy
        // wins over the tag for the colour.
        const float barTop = (white ? 0.88f : 0.81f) * h - (selected ? (white ? 2.0f : 3.0f) : 0.0f);
        g.setColour (busy ? busyColour : tag);
        g.fillRect (0.1f * w, barTop, 0.8f * w, (white ? 0.07f : 0.11f) * h);
    }

    const auto outline = hasSample ? sampleOutline : keyboardFrame;
    if (selected)
    {
        // The order of the three rectangles makes the frame: four highlighted pixels first, then
        // dark lines over the outermost and innermost of them, which leaves a two-pixel line
        // between. Selection takes precedence over the drop frame and the sample outline.
        g.setColour (Palette::highlightDimColour);
        g.drawRect (getLocalBounds(), 4);
        g.setColour (Palette::backgroundColour);
        g.drawRect (getLocalBounds(), 1);
        g.drawRect (3, 3, getWidth() - 6, getHeight() - 6, 1);
    }
    else if (dropHighlight)
    {
        g.setColour (Palette::highlightColour);
        g.drawRect (getLocalBounds(), 1);
        g.setColour (outline);
        g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    }
    else
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }
}

bool AbstractKey::handlePlainClick (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;
    // Modified presses are left alone here, because mouseUp and mouseDrag give them their meaning.
    if (! mods.isLeftButtonDown() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // A key without a sample is still accepted while its trigger is on, so that a click can switch
    // it off.
    if (totalLength.get() <= 0 && ! triggerValue.get())
        return false;

    loop->setEnvelopeTriggerState (triggerValue.get() ? 0 : 1, 1.0f);
    keyboard.selectSingleKey (index);
    return true;
}

void AbstractKey::mouseDown (const juce::MouseEvent& event)
{
    handlePlainClick (event);
}

void AbstractKey::mouseUp (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;
    // When keyClicked returns false, as for an empty key or a shift-click, the release goes on
    // below and is treated like a plain one.
    if (mods.isRightButtonDown() || mods.isMiddleButtonDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isShiftDown())
        if (keyboard.keyClicked (index, event))
            return;

    // In trigger play mode the release changes nothing, and the next plain click switches the
    // trigger off.
    if (! triggerPlayMode.get())
        loop->setEnvelopeTriggerState (0, 1.0f);
}

void AbstractKey::mouseDrag (const juce::MouseEvent& event)
{
    // Uses the same modifiers as opening the key in the loop view. keyClicked refuses that once
    // the mouse has been dragged, so one gesture does not do both.
    if (! (event.mods.isAltDown() || event.mods.isMiddleButtonDown()) || totalLength.get() <= 0 || ! event.mouseWasDraggedSinceMouseDown())
        return;

    // The drop maps the selection, so a dragged key outside it becomes the selection first. A
    // selected key takes the others along.
    if (! keyboard.isKeySelected (index))
        keyboard.selectSingleKey (index);

    // Drag events keep coming while the mouse moves, hence the test for a drag already under way.
    // Passing this key as the source is how the drop side recognises it; without an image of its
    // own, the drag shows a snapshot of the key.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this); container != nullptr && ! container->isDragAndDropActive())
        container->startDragging ("Loop " + juce::String (index), this, juce::ScaledImage(), false);
}

void AbstractKey::mouseEnter (const juce::MouseEvent&)
{
    keyboard.showInLoopInfo (loop.get());
    // The shading depends on isMouseOver, which no parameter reports, so entering and leaving have
    // to repaint by hand.
    repaint();
}

void AbstractKey::mouseExit (const juce::MouseEvent&)
{
    keyboard.showInLoopInfo (nullptr);
    repaint();
}

bool AbstractKey::isInterestedInDragSource (const SourceDetails& details)
{
    return TwinKeyboardComponent::isKeyDrop (details);
}

void AbstractKey::itemDragEnter (const SourceDetails& details)
{
    keyboard.showInLoopInfo (loop.get());
    for (const int keyIndex : keyboard.getKeysFilledByDrop (index, details))
        keyboard.getKey (keyIndex)->setDropHighlight (true);
}

void AbstractKey::itemDragExit (const SourceDetails& details)
{
    // The set of keys is worked out again rather than remembered. It matches what itemDragEnter
    // marked as long as the selection and the mapping mode stay the same during the drag.
    keyboard.showInLoopInfo (nullptr);
    for (const int keyIndex : keyboard.getKeysFilledByDrop (index, details))
        keyboard.getKey (keyIndex)->setDropHighlight (false);
}

void AbstractKey::itemDropped (const SourceDetails& details)
{
    keyboard.dropOnKey (index, details);
}

void WhiteKey::getKeyColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing, bool, bool mouseOver, bool, bool hasSample) const
{
    // Selected and busy are ignored here because paint shows them as a frame and a bar. A silent
    // key that holds a sample turns black, while an empty one stays dark grey.
    if (! soundingColours (top, bottom, trigger, playing))
    {
        top = hasSample ? juce::Colours::black : juce::Colour (0xff1b1b1b);
        bottom = hasSample ? juce::Colours::black : juce::Colour (0xff222222);
    }
    darkenWhenPointedAt (bottom, mouseOver);
}

void BlackKey::getKeyColours (juce::Colour& top, juce::Colour& bottom, bool trigger, bool playing, bool, bool mouseOver, bool, bool hasSample) const
{
    // The reverse of the white keys: a silent key with a sample runs from light grey to white, an
    // empty one stays mid grey.
    if (! soundingColours (top, bottom, trigger, playing))
    {
        top = hasSample ? juce::Colour (0xffa3a3a3) : juce::Colour (0xff484848);
        bottom = hasSample ? juce::Colours::white : juce::Colour (0xff666666);
    }
    darkenWhenPointedAt (bottom, mouseOver);
}

//==================================================================================================
TwinKeyboardComponent::TwinKeyboardComponent (ScreenShell* screenShell)
    : shell (screenShell), mappingMode (hrbControllableLib::ParameterTypes::stringType().createParameter ("mappingMode"))
{
    for (const auto* mode : mappingModes)
        mappingMode->getChoices()->addString (mode);
    mappingMode->getValue()->setFromString (mappingModes[0]);

    setWantsKeyboardFocus (true);
    setOpaque (true);
}

TwinKeyboardComponent::~TwinKeyboardComponent()
{
    // The command manager keeps a plain pointer to its first target. It is cleared just when it
    // still points here, so that a target set later by someone else is kept.
    if (instance != nullptr && instance->getCommandManager().getFirstCommandTarget (0) == this)
        instance->getCommandManager().setFirstCommandTarget (nullptr);
    // Null when connect never ran, in which case there is no listener to remove.
    if (editLoopIndexParameter != nullptr)
        editLoopIndexParameter->removeListener (this, false);
    if (triggerPlayMode != nullptr)
        triggerPlayMode->removeListener (this, false);
}

void TwinKeyboardComponent::connect (VendrilPlayerInstance& playerInstance)
{
    // A second call would append another set of keys and break the rule that a key's position in
    // the array is its slot.
    jassert (instance == nullptr);
    instance = &playerInstance;
    auto& engine = instance->getEngine();
    instance->getCommandManager().registerAllCommandsForTarget (this);

    editLoopIndexParameter = engine.getEditLoopIndexParameter();
    // Bound before the listener is added, because parameterChanged reads this value.
    editLoopIndex.rebind (*editLoopIndexParameter->getValue());
    editLoopIndexParameter->addListener (this, false);
    triggerPlayMode = engine.getDispatcher().getParameter ("master.triggerPlayMode");
    triggerPlayMode->addListener (this, false);

    for (int slot = 0; slot < engine.getLoops().size(); ++slot)
    {
        auto* key = keys.add (isBlackKeySlot (slot) ? static_cast<AbstractKey*> (new BlackKey (slot, playerInstance, *this))
                                                    : new WhiteKey (slot, playerInstance, *this));
        addAndMakeVisible (key);
        // Black keys overlap their white neighbours, so white keys go behind whatever has been
        // added so far.
        if (key->isWhiteKey())
            key->toBack();
    }

    // The component may have been given its size before the keys existed, so they are laid out
    // now.
    resized();
}

bool TwinKeyboardComponent::keyClicked (int keyIndex, const juce::MouseEvent& event)
{
    if (instance == nullptr || ! instance->getEngine().loopHasSample (keyIndex))
        return false;

    const auto& mods = event.mods;
    if (mods.isRightButtonDown())
    {
        // A right click inside a multiple selection keeps it, so the menu acts on all the selected
        // keys.
        if (! isKeySelected (keyIndex))
            selectSingleKey (keyIndex);
        showKeyMenu();
        return true;
    }

    if ((mods.isAltDown() || mods.isMiddleButtonDown()) && ! event.mouseWasDraggedSinceMouseDown())
    {
        editLoopIndex.set (keyIndex);
        if (! isKeySelected (keyIndex))
            selectSingleKey (keyIndex);
        if (shell != nullptr)
            shell->showLoopViewScreen();
        return true;
    }

    if (mods.isCtrlDown())
    {
        // The last remaining key cannot be taken out with ctrl: with one key selected, the click
        // goes to addToSelection, which leaves it selected.
        if (isKeySelected (keyIndex) && selection.size() > 1)
        {
            // Removal comes first so that getFirst cannot return the key just taken out. With 3
            // and 7 selected, ctrl-click on 3 leaves 7, which becomes the edit loop.
            removeFromSelection (keyIndex);
            editLoopIndex.set (selection.getFirst());
        }
        else
        {
            addToSelection (keyIndex);
        }
        return true;
    }

    if (mods.isShiftDown() && ! selection.isEmpty())
    {
        // Walks from the last selected key towards the clicked one, including it: from 5 to 9 it
        // visits 6, 7, 8, 9, and from 5 to 2 it visits 4, 3, 2. A click on the last selected key
        // itself visits nothing. The start is read once, before the loop makes the selection grow.
        const int step = keyIndex > selection.getLast() ? 1 : -1;
        for (int walked = selection.getLast() + step; walked != keyIndex + step; walked += step)
            if (instance->getEngine().loopHasSample (walked) && ! isKeySelected (walked))
                selection.add (walked);

        // The clicked key is in the selection by now. Were the index set earlier, parameterChanged
        // would find it unselected and reduce the selection to that one key.
        editLoopIndex.set (keyIndex);
        sendChangeMessage();
        repaintKeys (selection);
    }

    return false;
}

juce::Array<int> TwinKeyboardComponent::keysFrom (int first, int count)
{
    juce::Array<int> filled;
    // The end is counted from the unclipped start, so slots cut off below 0 are not made up for
    // above: first −12 with count 25 gives 0 to 12, and first 70 with count 4 gives 70 and 71.
    for (int keyIndex = juce::jmax (0, first); keyIndex < first + count && keyIndex < numKeys; ++keyIndex)
        filled.add (keyIndex);
    return filled;
}

bool TwinKeyboardComponent::isBlackKeySlot (int keyIndex)
{
    // Each octave of 12 slots starts on a C, so the remainders below are its five sharps; slot 37
    // has remainder 1 and is black.
    switch (keyIndex % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

juce::Rectangle<int> TwinKeyboardComponent::getKeyBounds (int keyIndex, int width, int height)
{
    const int h = height - 2;
    // One pixel on each side is kept for the frame. For a width of 212 and a height of 102, a
    // white key is 10 wide and the two rows share 100 pixels.
    const float whiteWidth = static_cast<float> (width - 2) / 21.0f;
    int counter = 0, lastLeft = 0, lastWidth = 0;
    juce::Rectangle<int> bounds;

    // Walks up from slot 0 because a black key is placed by the white key before it, and white
    // keys are counted along their row.
    for (int slot = 0; slot <= keyIndex; ++slot)
    {
        if (slot == numKeys / 2)
            counter = 0;

        const bool lower = slot < numKeys / 2;
        if (isBlackKeySlot (slot))
        {
            const int blackWidth = juce::roundToInt (0.7f * whiteWidth);
            // The height is 60 % of a row. In the 212 by 102 example, slot 1 is 7 wide and 30
            // high, and lies at x 8 and y 51 after the shift below.
            bounds = { lastLeft + lastWidth - blackWidth / 2, 0, blackWidth, juce::roundToInt (0.5 * 0.6 * h) };
        }
        else
        {
            lastLeft = juce::roundToInt (static_cast<float> (counter) * whiteWidth);
            // The width is the distance to the next key's rounded left edge, not a rounded width,
            // so neighbours meet without gaps. With a white width of 4.67 the edges fall at 0, 5,
            // 9 and 14.
            lastWidth = juce::roundToInt (static_cast<float> (counter + 1) * whiteWidth) - lastLeft;
            ++counter;
            bounds = { lastLeft, 0, lastWidth, h / 2 + (lower ? h % 2 : 0) };
        }

        // Steps inside the frame and moves the lower row down. When the height to share is odd,
        // the lower row has the spare pixel: 101 gives rows of 50 and 51.
        bounds = bounds.translated (1, lower ? h / 2 + 1 : 1);
    }

    return bounds;
}

void TwinKeyboardComponent::resized()
{
    for (auto* key : keys)
        key->setBounds (getKeyBounds (key->getKeyIndex(), getWidth(), getHeight()));
}

void TwinKeyboardComponent::paint (juce::Graphics& g)
{
    g.setColour (keyboardFrame);
    g.drawRect (getLocalBounds(), 1);
}

void TwinKeyboardComponent::repaintKeys (const juce::Array<int>& keyIndexes)
{
    for (const int keyIndex : keyIndexes)
        if (auto* key = keys[keyIndex])
            key->repaint();
}

void TwinKeyboardComponent::selectSingleKey (int keyIndex)
{
    // A copy is needed to repaint the keys that lose their selection.
    const auto previous = selection;
    selection.clear();

    if (juce::isPositiveAndBelow (keyIndex, numKeys))
    {
        // The key is added before the edit loop index is written, so parameterChanged finds it
        // selected and does not call back into this method.
        selection.add (keyIndex);
        if (editLoopIndexParameter != nullptr && editLoopIndex.get() != keyIndex)
            editLoopIndex.set (keyIndex);
    }

    sendChangeMessage();
    repaintKeys (previous);
    repaintKeys (selection);
}

void TwinKeyboardComponent::addToSelection (int keyIndex)
{
    if (! juce::isPositiveAndBelow (keyIndex, numKeys))
        return;

    // The order of selection is kept and a key appears once. Adding a selected key again does not
    // move it to the end, but does make it the edit loop.
    selection.addIfNotAlreadyThere (keyIndex);
    if (editLoopIndexParameter != nullptr && editLoopIndex.get() != keyIndex)
        editLoopIndex.set (keyIndex);

    sendChangeMessage();
    repaintKeys (selection);
}

void TwinKeyboardComponent::removeFromSelection (int keyIndex)
{
    // Leaves the edit loop index as it is; a caller that removes the edit loop's key has to choose
    // another, as keyClicked does.
    selection.removeFirstMatchingValue (keyIndex);
    sendChangeMessage();
    repaintKeys ({ keyIndex });
}

bool TwinKeyboardComponent::isKeySelected (int keyIndex) const
{
    return selection.contains (keyIndex);
}

VendrilLoop* TwinKeyboardComponent::findFirstEmptyLoop() const
{
    if (instance == nullptr)
        return nullptr;

    for (auto* loop : instance->getEngine().getLoops())
        if (loop->getControllable()->getParameter ("totalLength")->getValue()->getAsInt() == 0)
            return loop;

    return nullptr;
}

void TwinKeyboardComponent::showInLoopInfo (VendrilLoop* loop)
{
    if (shell != nullptr)
        shell->showInLoopInfo (loop);
}

hrbControllableAPI::ParameterPtr TwinKeyboardComponent::getEditLoopIndexParameter() const
{
    return editLoopIndexParameter;
}

void TwinKeyboardComponent::setMappingMode (int choiceIndex)
{
    // An index outside the choices is ignored and the mode stays as it was.
    if (auto* choices = mappingMode->getChoices(); juce::isPositiveAndBelow (choiceIndex, choices->size()))
        mappingMode->getValue()->copyFrom (*choices->get (choiceIndex));
}

void TwinKeyboardComponent::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    // Runs for both watched parameters. An edit loop chosen elsewhere replaces the selection,
    // while one that is already selected leaves a multiple selection intact.
    if (! isKeySelected (editLoopIndex.get()))
        selectSingleKey (editLoopIndex.get());

    // Switching trigger play mode on triggers the selected keys; switching it off does nothing
    // here.
    if (parameter == triggerPlayMode && triggerPlayMode->getValue()->getAsBool())
        for (const int keyIndex : selection)
            instance->getEngine().getLoop (keyIndex)->setEnvelopeTriggerState (1, 1.0f);
}

void TwinKeyboardComponent::showKeyMenu()
{
    if (shell == nullptr)
        return;

    auto& commandManager = instance->getCommandManager();
    // The commands in the menu are sent to the first target, which has to be this keyboard for
    // them to act on its selection.
    commandManager.setFirstCommandTarget (this);
    juce::PopupMenu menu;
    buildKeyContextMenu (menu, commandManager);

    // The keyboard may be gone by the time the menu closes.
    shell->getDialogService().showMenu (menu, juce::PopupMenu::Options(), [keyboard = juce::Component::SafePointer<TwinKeyboardComponent> (this)] (int itemId) {
        if (keyboard != nullptr)
            keyboard->applyColourTag (itemId);
    });
}

void TwinKeyboardComponent::applyColourTag (int menuItemId)
{
    const auto code = colourCodeForMenuItem (menuItemId);
    // An empty code marks a menu item that is not a colour, and the tags stay unchanged.
    if (code.isEmpty() || instance == nullptr)
        return;

    for (const int keyIndex : selection)
        instance->getEngine().getLoop (keyIndex)->getControllable()->getParameter ("colourCode")->getValue()->setFromString (code);
}

juce::ApplicationCommandTarget* TwinKeyboardComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void TwinKeyboardComponent::getAllCommands (juce::Array<juce::CommandID>& commandIds)
{
    KeyCommands::getAllCommands (commandIds);
}

void TwinKeyboardComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    commands.getCommandInfo (commandId, result);
}

bool TwinKeyboardComponent::perform (const InvocationInfo& info)
{
    // A false result lets the command pass on to the target that getNextCommandTarget names.
    return commands.perform (info.commandID);
}

//==================================================================================================
bool TwinKeyboardComponent::isKeyDrop (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (sourceKeyOf (details) != nullptr)
        return true;

    const auto text = details.description.toString();
    return text.startsWith (sampleScheme) || text.startsWith (usersampleScheme) || text.startsWith (userbankScheme);
}

juce::Array<int> TwinKeyboardComponent::getKeysFilledByDrop (int targetKey, const juce::DragAndDropTarget::SourceDetails& details) const
{
    if (const auto* source = sourceKeyOf (details))
    {
        // A choice index that matches no mode falls out of the switch and fills no keys.
        switch (static_cast<LoopMappingMode> (mappingMode->getValue()->getChoiceIndex()))
        {
            case LoopMappingMode::copy:
            case LoopMappingMode::move:
                return keysFrom (targetKey, selection.size());
            case LoopMappingMode::chromatic:
                // An octave below the target, the target and an octave above make 25 keys. Target
                // 40 gives 28 to 52; target 5 gives 0 to 17, cut at the bottom.
                return keysFrom (targetKey - 12, 25);
            case LoopMappingMode::slices:
                return keysFrom (targetKey, numSlicesOf (*instance->getEngine().getLoop (source->getKeyIndex())));
        }
        return {};
    }

    if (! isKeyDrop (details))
        return {};
    // A userbank covers the whole keyboard, so the key it is dropped on makes no difference.
    if (details.description.toString().startsWith (userbankScheme))
        return keysFrom (0, numKeys);

    return keysFrom (targetKey, juce::StringArray::fromTokens (details.description.toString(), "|", {}).size());
}

void TwinKeyboardComponent::dropOnKey (int targetKey, const juce::DragAndDropTarget::SourceDetails& details)
{
    // Must come before the drop itself: dropKey can change the selection and the mapping mode,
    // from which the marked keys are worked out. A completed drop brings no itemDragExit to clear
    // them.
    for (const int keyIndex : getKeysFilledByDrop (targetKey, details))
        keys[keyIndex]->setDropHighlight (false);

    if (const auto* source = sourceKeyOf (details))
        dropKey (targetKey, source->getKeyIndex());
    else
        dropUrls (targetKey, details.description.toString());

    showInLoopInfo (nullptr);
    sendChangeMessage();
}

void TwinKeyboardComponent::dropUrls (int targetKey, const juce::String& text)
{
    auto& engine = instance->getEngine();
    auto& undoManager = instance->getUndoManager();
    const auto urls = juce::StringArray::fromTokens (text, "|", {});

    if (text.startsWith (sampleScheme))
    {
        // One transaction covers all the samples, so a single undo takes them back together. A
        // lone "vendril:Drums/Kick.wav" is named 'Kick'.
        undoManager.beginNewTransaction (urls.size() > 1 ? "Load " + juce::String (urls.size()) + " Samples from Browser"
                                                         : "Load Sample '" + text.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false) + "'");
        // URLs that would land beyond the last slot are left out: four dropped on key 70 fill 70
        // and 71. The undo manager takes ownership of the actions.
        for (int i = 0; i < urls.size() && targetKey + i < numKeys; ++i)
            undoManager.perform (new LoadSampleFromFileAction (engine, targetKey + i, *editLoopIndexParameter, urls[i]), {});
        return;
    }

    if (text.startsWith (userbankScheme))
    {
        // Without a userbank database the drop has no effect.
        if (const auto* database = instance->getLibraryDatabase().getUserbankDatabase())
        {
            // Named without its folders and, for one at the top of the tree, without the scheme.
            const auto name = text.fromFirstOccurrenceOf (":", false, false).fromLastOccurrenceOf ("/", false, false);
            undoManager.beginNewTransaction ("Load Userbank '" + name + "'");
            undoManager.perform (new LoadUserbankDbAction (engine, *database, text, instance->getGuiHolder().getUserbankWarnings()), {});
        }
        return;
    }

    undoManager.beginNewTransaction ("Load " + juce::String (urls.size()) + " loops from userbank");
    juce::Array<int> loops;
    // The call also fills loops, which the code below reads side by side with urls, so it has to
    // run first.
    const SharedXmlDocument::Ptr state (new SharedXmlDocument (instance->getLibraryDatabase().resolveUserbankUrl (urls, loops)));
    for (int j = 0; j < loops.size() && j < urls.size() && targetKey + j < numKeys; ++j)
    {
        // The library answers 0 for a loop the userbank lacks: that key gets nothing rather than
        // the userbank's first loop.
        if (loops[j] != urls[j].fromLastOccurrenceOf ("/", false, false).getIntValue())
            continue;

        // The target follows the position in the list, so a skipped loop leaves a gap: if the
        // second of three is missing, the first and third keys are filled.
        undoManager.perform (new LoadUsersampleDbAction (engine, targetKey + j, loops[j], *state), {});
    }
}

void TwinKeyboardComponent::dropKey (int targetKey, int sourceKey)
{
    if (sourceKey == targetKey)
        return;

    const auto mode = static_cast<LoopMappingMode> (mappingMode->getValue()->getChoiceIndex());
    // The mapping gets the selection as it was during the drag, so it has to run before the
    // selection is replaced below.
    const auto filled = performLoopMapping (instance->getEngine(), instance->getUndoManager(), mode, selection, sourceKey, targetKey);

    if (mode == LoopMappingMode::copy || mode == LoopMappingMode::move)
    {
        const auto previous = selection;
        selection.clear();
        repaintKeys (previous);
        // The filled keys become the new selection, and since addToSelection moves the edit loop
        // each time, the last of them ends up as the edit loop.
        for (const int keyIndex : filled)
            addToSelection (keyIndex);
    }
    else
    {
        // Chromatic and slices last for one drop; the next dragged key is copied again unless
        // another mode is chosen.
        setMappingMode (static_cast<int> (LoopMappingMode::copy));
    }
}
