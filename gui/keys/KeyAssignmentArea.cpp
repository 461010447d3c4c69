/*
 * Builds the controls around the twin keyboard and ties them to a player instance. The constructor
 * sets up what needs no engine; connect() then fetches the parameters, and until it has run the
 * button, combo box and refresh handlers return early. Undo history, keyboard selection and most
 * followed parameters all end in changeListenerCallback(), which reads the whole state afresh
 * instead of tracking what changed. User input goes the other way, through buttonClicked() and
 * comboBoxChanged() into parameters or undoable actions.
 */
#include "gui/keys/KeyAssignmentArea.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/api/ScreenShell.h"
#include "gui/keys/LoopActions.h"
#include "gui/look/Palette.h"
#include "player/instance/VendrilPlayerInstance.h"

#include <VendrilResources.h>

namespace
{
// An unknown resource name gives a null image rather than an error. The image cache hands the same
// picture out again for the same data, so repeated loads need not decode it each time.
juce::Image loadButtonImage (const char* resourceName)
{
    int size = 0;
    const auto* data = VendrilResources::getNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

/** The grey picture as the button's normal image, the orange one while the pointer is over it
    (and, for want of a pressed image, while it is held). */
void setButtonImages (juce::ImageButton& button, const juce::String& name)
{
    const auto normal = loadButtonImage ((name + "_grey_png").toRawUTF8());
    const auto over = loadButtonImage ((name + "_orange_png").toRawUTF8());
    // The images are scaled to the button with their proportions kept, and the button keeps its
    // own size. The alpha threshold of 0 lets transparent parts of the picture take clicks as
    // well.
    button.setImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack, juce::Image(),
                      1.0f, juce::Colours::transparentBlack, 0.0f);
}

void setUpLabel (juce::Label& label, juce::Justification justification)
{
    // This font only holds until the first resized(), which gives the labels the look's popup menu
    // font.
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}

void setUpComboBox (juce::ComboBox& comboBox, const juce::String& tooltip, bool editable)
{
    comboBox.setTooltip (tooltip);
    comboBox.setEditableText (editable);
    comboBox.setJustificationType (juce::Justification::centredLeft);
    comboBox.setTextWhenNothingSelected ({});
    comboBox.setTextWhenNoChoicesAvailable ("(no choices)");
}

/** The rounded background behind the controls from first to last (one row of equal height). */
void fillGroupBackground (juce::Graphics& g, const juce::Component& first, const juce::Component& last)
{
    // All measures derive from the row height a. For a height of 36 the background reaches 0.15 *
    // 36 = 5.4 pixels beyond the controls on each side, is 46.8 high and has corners of radius
    // 5.4.
    const auto a = static_cast<float> (first.getHeight());
    const auto x = static_cast<float> (first.getX()) - 0.15f * a;
    const auto y = static_cast<float> (first.getY()) - 0.15f * a;
    g.fillRoundedRectangle (x, y, static_cast<float> (last.getRight() - first.getX()) + 0.3f * a, 1.3f * a, 0.15f * a);
}
} // namespace

void MasterGainLabelListener::mouseDown (const juce::MouseEvent&)
{
    // Copies the default's content into the existing value object, so the slider and label bound
    // to the same parameter follow.
    gain->getValue()->copyFrom (*gain->getDefaultValue());
}

//==================================================================================================
KeyAssignmentArea::KeyAssignmentArea (ScreenShell* screenShell)
    : shell (screenShell),
      settings (VendrilSettings::getInstance()), realtimeStretching (settings->getEnableMasterRealtimeStretchingParameter())
{
    setUpLabel (bpmLabel, juce::Justification::centredRight);
    addAndMakeVisible (bpmLabel);
    setUpLabel (snapLabel, juce::Justification::centred);
    addAndMakeVisible (snapLabel);

    progressBar.setName ("jobQueueProgress");
    // Added without being made visible: the bar decides on its own visibility once it is connected
    // and the queue reports work.
    addChildComponent (progressBar);

    for (auto* button : { &redoButton, &undoButton })
    {
        button->setButtonText ("new button");
        button->addListener (this);
        addAndMakeVisible (button);
    }

    keyboard.setName ("twin keyboard");
    addAndMakeVisible (keyboard);

    setUpComboBox (mapModeCombo, "select the mapping to use when dragging loops within the keyboard using the alt-key", false);
    addAndMakeVisible (mapModeCombo);

    playButton.setTooltip ("switch keyboard trigger mode");
    playButton.addListener (this);
    addAndMakeVisible (playButton);
    rndButton.setTooltip ("randomly replace samples from selected soundbanks. you can define the selected soundbanks in the setup menu.");
    rndButton.addListener (this);
    addAndMakeVisible (rndButton);

    gainSlider.setTooltip ("control the master output volume");
    gainSlider.setRange (0.0, 10.0, 0.0);
    gainSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    gainSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff0d0d0d));
    gainSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff262626));
    addAndMakeVisible (gainSlider);

    gainLabel.setTooltip ("click here to reset master output volume");
    setUpLabel (gainLabel, juce::Justification::centredRight);
    gainLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    addAndMakeVisible (gainLabel);

    setUpComboBox (snapCombo, "choose a snap resolution", false);
    addAndMakeVisible (snapCombo);
    setUpComboBox (bpmCombo, "set the tempo for the active loop", true);
    bpmCombo.addListener (this);
    addAndMakeVisible (bpmCombo);
    setUpComboBox (busCombo, "set the output bus for the active loop", false);
    busCombo.addListener (this);
    addAndMakeVisible (busCombo);

    // The keyboard and the progress bar are left out and keep the look they inherit.
    for (auto* child : std::initializer_list<juce::Component*> { &playButton, &rndButton, &undoButton, &redoButton, &bpmLabel, &snapLabel, &gainLabel,
                                                                 &mapModeCombo, &snapCombo, &bpmCombo, &busCombo, &gainSlider })
        child->setLookAndFeel (&look);
    gainLabel.setColour (juce::Label::outlineColourId, Palette::greyColour);

    // The names are the stems of the resource names: "play" loads play_grey_png and
    // play_orange_png.
    for (auto [button, name] : { std::pair { &playButton, "play" }, { &rndButton, "rnd" }, { &undoButton, "undo" }, { &redoButton, "redo" } })
        setButtonImages (*button, name);

    keyboard.addChangeListener (this);
    realtimeStretching->addListener (this, false);

    // Comes last because it runs resized() at once, which places the children and reads the look's
    // font.
    setSize (1242, 303);
}

KeyAssignmentArea::~KeyAssignmentArea()
{
    // The area may be destroyed without ever having been connected, so everything that connect()
    // sets is checked for null. Once connected, the instance must still exist here, as its undo
    // manager is asked to drop this listener.
    if (instance != nullptr)
        instance->getUndoManager().removeChangeListener (this);
    keyboard.removeChangeListener (this);
    realtimeStretching->removeListener (this, false);
    for (auto& parameter : { triggerPlayMode, triggerPlayModeAvailable, clipping, snapMode })
        if (parameter != nullptr)
            parameter->removeListener (this, false);
    if (gainLabelListener != nullptr)
        gainLabel.removeMouseListener (gainLabelListener.get());
}

void KeyAssignmentArea::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& playerInstance)
{
    instance = &playerInstance;
    auto& engine = instance->getEngine();
    auto& dispatcher = engine.getDispatcher();
    // The writer asks for the selection through the callback when it needs it, so it needs no
    // update when the selection changes. Its existence also tells comboBoxChanged() that the area
    // is connected.
    selectionWriter = std::make_unique<SelectionWriter> (engine, [this] { return keyboard.getSelectedKeys(); });
    instance->getUndoManager().addChangeListener (this);

    // Both parameters must be set before changeListenerCallback() runs with an instance, since it
    // reads them without a null check.
    triggerPlayMode = dispatcher.getParameter ("master.triggerPlayMode");
    triggerPlayModeAvailable = dispatcher.getParameter ("master.triggerPlayModeAvailable");
    triggerPlayMode->addListener (this, false);
    triggerPlayModeAvailable->addListener (this, false);

    connector.connect (mapModeCombo, &keyboard.getMappingModeParameter(), -1);
    connector.connect (bpmCombo, dispatcher.getParameter ("editLoop.relativeBpm"), -1);
    connector.connect (busCombo, dispatcher.getParameter ("editLoop.outputBus"), -1);
    auto* gain = dispatcher.getParameter ("master.gainDb");
    connector.connect (gainSlider, gain, -1);
    connector.connect (gainLabel, gain, -1);

    clipping = dispatcher.getParameter ("master.clipping");
    // The look uses the clipping parameter for the slider's thumb; parameterChanged() repaints the
    // slider when it changes.
    look.setThumbParameter (clipping.get());
    clipping->addListener (this, false);
    connector.addConnection (this, nullptr, clipping.get(), this, false, nullptr);

    // The snap box shows the loop view's snap selector, and the label its caption.
    if (shell != nullptr)
    {
        snapMode = &shell->getActiveSnapModeParameter();
        connector.connect (snapCombo, snapMode.get(), -1);
        snapMode->addListener (this, false);
    }

    // Brings the buttons, tooltips and snap caption to the current state, as no change may arrive
    // for a while. It has to follow the lines above, which fetch the parameters it reads.
    changeListenerCallback (nullptr);

    // The label only holds a plain pointer to its mouse listener, so the old one must be taken off
    // before the assignment below destroys it.
    if (gainLabelListener != nullptr)
        gainLabel.removeMouseListener (gainLabelListener.get());
    gainLabelListener = std::make_unique<MasterGainLabelListener> (*gain);
    gainLabel.addMouseListener (gainLabelListener.get(), false);
}

void KeyAssignmentArea::renotifyEditLoopIndex()
{
    // Nothing changes in the parameter; only its listeners are called again. Before connect() this
    // does nothing.
    if (instance != nullptr)
        instance->getEngine().getEditLoopIndexParameter()->notifyListeners (false);
}

void KeyAssignmentArea::buttonClicked (juce::Button* button)
{
    if (instance == nullptr)
        return;

    // canUndo() and canRedo() are asked again here, so the handler does not depend on the enabled
    // state last shown.
    auto& undoManager = instance->getUndoManager();
    if (button == &redoButton && undoManager.canRedo())
        undoManager.redo();
    else if (button == &undoButton && undoManager.canUndo())
        undoManager.undo();
    else if (button == &playButton)
    {
        // A click does not toggle this button by itself, so its state is still the one from before
        // the click: shown on writes 0.0, shown off writes 1.0.
        triggerPlayMode->getValue()->setFromDouble (playButton.getToggleState() ? 0.0 : 1.0);
        // The engine may refuse the change: the button shows what the parameter holds.
        playButton.setToggleState (triggerPlayMode->getValue()->getAsBool(), juce::dontSendNotification);
    }
    else if (button == &rndButton)
        replaceSamplesAtRandom();
}

void KeyAssignmentArea::comboBoxChanged (juce::ComboBox* comboBox)
{
    // The writer and the instance are set together in connect(), so a writer that is not null
    // means the instance can be used below.
    if (selectionWriter == nullptr || (comboBox != &bpmCombo && comboBox != &busCombo))
        return;

    auto& dispatcher = instance->getEngine().getDispatcher();
    selectionWriter->applyToSelectedKeys (*dispatcher.getParameter (comboBox == &bpmCombo ? "editLoop.relativeBpm" : "editLoop.outputBus"));
}

void KeyAssignmentArea::replaceSamplesAtRandom()
{
    // A copy, so that the index into the selection, the file names and the replacements keeps
    // meaning the same key throughout.
    const auto selection = keyboard.getSelectedKeys();
    auto& engine = instance->getEngine();
    auto& undoManager = instance->getUndoManager();
    // This only marks where the next transaction starts. If no sample gets replaced, no action is
    // performed and the undo history gains no entry.
    undoManager.beginNewTransaction ("Random replacement of " + juce::String (selection.size()) + " samples\n");

    juce::StringArray urls, families;
    for (const int key : selection)
        urls.add (engine.getLoop (key)->getSampleSource().getFileName());
    // The three lists are matched by position: replacements[i] is for urls[i], the sample of
    // selection[i]. Should the answer be shorter than the selection, the keys beyond its end keep
    // their samples.
    const auto replacements = instance->getLibraryDatabase().findSimilarSamples (urls, families);

    // The library answers a sample without a candidate with the sample itself.
    for (int i = 0; i < selection.size() && i < replacements.size(); ++i)
        if (replacements[i].isNotEmpty() && replacements[i] != urls[i])
            undoManager.perform (new LoadSampleFromFileAction (engine, selection[i], *keyboard.getEditLoopIndexParameter(), replacements[i]), {});
}

bool KeyAssignmentArea::anySoundbankTakesPartInRandomReplacement() const
{
    auto& library = instance->getLibraryDatabase();
    // One enabled soundbank is enough, so the search stops at the first; null entries are passed
    // over.
    for (int i = 0; i < library.getNumSoundbanks(); ++i)
        if (const auto soundbank = library.getSoundbank (i); soundbank != nullptr && soundbank->isRandomEnabled())
            return true;
    return false;
}

void KeyAssignmentArea::updateOutputBusVisibility()
{
    // The bus box has the same place as the gain slider and its label and was added after them, so
    // while visible it covers both.
    busCombo.setVisible (instance->getEngine().multipleOutputsActive());
}

void KeyAssignmentArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The broadcaster is not looked at, which is why other methods call this with null. The
    // realtime stretching setting is followed from the constructor on, so a call can come before
    // there is an instance.
    if (instance == nullptr)
        return;

    updateOutputBusVisibility();

    auto& undoManager = instance->getUndoManager();
    undoButton.setEnabled (undoManager.canUndo());
    undoButton.setTooltip (undoManager.canUndo() ? "Undo: " + undoManager.getUndoDescription() : juce::String());
    redoButton.setEnabled (undoManager.canRedo());
    redoButton.setTooltip (undoManager.canRedo() ? "Redo: " + undoManager.getRedoDescription() : juce::String());

    // The soundbanks are only searched when at least one key is selected.
    rndButton.setEnabled (! keyboard.getSelectedKeys().isEmpty() && anySoundbankTakesPartInRandomReplacement());

    playButton.setEnabled (triggerPlayModeAvailable->getValue()->getAsBool());
    // Set without notification, as this shows the parameter's state and must not act like a click
    // that would write it back.
    playButton.setToggleState (triggerPlayMode->getValue()->getAsBool(), juce::dontSendNotification);

    // snapMode is only ever taken from the shell, so if it is set there is a shell to ask for the
    // caption.
    if (snapMode != nullptr)
        snapLabel.setText (shell->getSnapModeLabel(), juce::dontSendNotification);
}

void KeyAssignmentArea::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    // Clipping affects nothing but the look of the slider, so a repaint is enough. The trigger
    // play mode, its availability, the snap mode and realtime stretching take the full refresh.
    if (parameter == clipping)
        gainSlider.repaint();
    else
        changeListenerCallback (nullptr);
}

void KeyAssignmentArea::resized()
{
    // Every position is a fraction of the area's size, so the strip scales as a whole. At 1242 by
    // 303 the upper row starts at y 14 and is 36 high, and the buttons are 71 by 98.
    const int rowY = proportionOfHeight (0.0462f), rowHeight = proportionOfHeight (0.1188f);
    const int buttonWidth = proportionOfWidth (0.0572f), buttonHeight = proportionOfHeight (0.3234f);
    const int upperY = proportionOfHeight (0.2013f), lowerY = proportionOfHeight (0.5214f);
    // Measured from the right edge: at width 1242 the buttons end at 1230 and start at 1230 - 71 =
    // 1159, which leaves the same margin of 12 as on the left.
    const int rightButtonsX = proportionOfWidth (0.9903f) - buttonWidth;

    mapModeCombo.setBounds (proportionOfWidth (0.0153f), rowY, proportionOfWidth (0.1401f), rowHeight);
    bpmLabel.setBounds (proportionOfWidth (0.1828f), rowY, proportionOfWidth (0.0692f), rowHeight);
    bpmCombo.setBounds (proportionOfWidth (0.256f), rowY, proportionOfWidth (0.1095f), rowHeight);
    snapLabel.setBounds (proportionOfWidth (0.3929f), rowY, proportionOfWidth (0.2279f), rowHeight);
    snapCombo.setBounds (proportionOfWidth (0.62f), rowY, proportionOfWidth (0.0902f), rowHeight);
    gainSlider.setBounds (proportionOfWidth (0.7367f), rowY, proportionOfWidth (0.1651f), rowHeight);
    gainLabel.setBounds (proportionOfWidth (0.9863f) - proportionOfWidth (0.0861f), rowY, proportionOfWidth (0.0861f), rowHeight);
    // Taken from the bounds just set, so it must follow them. At width 1242 the box runs from 915
    // to 1225, from the slider's left edge to the label's right edge.
    busCombo.setBounds (gainSlider.getX(), gainSlider.getY(), gainLabel.getRight() - gainSlider.getX(), gainSlider.getHeight());
    playButton.setBounds (proportionOfWidth (0.0097f), upperY, buttonWidth, buttonHeight);
    rndButton.setBounds (proportionOfWidth (0.0097f), lowerY, buttonWidth, buttonHeight);
    keyboard.setBounds (proportionOfWidth (0.0749f), upperY, proportionOfWidth (0.8502f), proportionOfHeight (0.6469f));
    undoButton.setBounds (rightButtonsX, upperY, buttonWidth, buttonHeight);
    redoButton.setBounds (rightButtonsX, lowerY, buttonWidth, buttonHeight);
    progressBar.setBounds (proportionOfWidth (0.2246f), proportionOfHeight (0.9457f), proportionOfWidth (0.5499f), proportionOfHeight (0.0264f));

    const auto font = look.getPopupMenuFont();
    for (auto* label : { &bpmLabel, &snapLabel, &gainLabel })
        label->setFont (font);
}

void KeyAssignmentArea::paint (juce::Graphics& g)
{
    // The panel ends above the progress bar: at height 303 it is 274 high, while the bar starts at
    // 287.
    const juce::Rectangle<int> panel (proportionOfWidth (0.0015f), 0, proportionOfWidth (0.997f), proportionOfHeight (0.9058f));
    g.setColour (juce::Colour (0xff262626));
    g.fillRect (panel);
    g.setColour (juce::Colour (0xffb2b2b2));
    g.drawRect (panel, 1);

    // The group backgrounds are computed from the children's current bounds, so they follow any
    // layout that resized() makes. Children are painted after their parent and so appear on top.
    g.setColour (Palette::backgroundColour);
    fillGroupBackground (g, mapModeCombo, mapModeCombo);
    fillGroupBackground (g, bpmLabel, bpmCombo);
    fillGroupBackground (g, snapLabel, snapCombo);
    fillGroupBackground (g, gainSlider, gainLabel);
    fillGroupBackground (g, busCombo, busCombo);
}
