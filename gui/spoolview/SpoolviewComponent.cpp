/*
 * Shows the edit loop as a circle: it paints background, snap grid and waveform, and hosts the
 * cursor, markers, range, editors and tabs. The constructor builds the children; connect, which
 * takes effect once, fetches the parameters that drawing, dragging and resetting work on. A drag
 * runs from the mouse handlers through positionAt and dragStep to the pending begin and length,
 * written by way of the selection writer. setActiveEditors decides which editor is visible, and
 * getSnapTarget which snap setting activeSnapMode mirrors; parameterChanged copies between the
 * two, with followingSnapTarget keeping a copy from being taken for a choice.
 */
#include "gui/spoolview/SpoolviewComponent.h"

#include "framework/lib/parameters/ParameterTypes.h"
#include "gui/api/ScreenShell.h"
#include "gui/keys/TwinKeyboardComponent.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/slice/SliceModeEditorCutoff.h"
#include "gui/spoolview/editors/slice/SliceModeEditorFormant.h"
#include "gui/spoolview/editors/slice/SliceModeEditorPitch.h"
#include "gui/spoolview/editors/slice/SliceModeEditorResampling.h"
#include "gui/spoolview/editors/slice/SliceModeEditorResonance.h"
#include "gui/spoolview/editors/slice/SliceModeEditorReverse.h"
#include "gui/spoolview/editors/time/XyModeEditorTime.h"
#include "gui/spoolview/editors/xy/XyModeEditorCutoffResonance.h"
#include "gui/spoolview/editors/xy/XyModeEditorEnvelope.h"
#include "gui/spoolview/editors/xy/XyModeEditorLoop.h"
#include "gui/spoolview/editors/xy/XyModeEditorPitchFormant.h"
#include "gui/spoolview/editors/xy/XyModeEditorReverse.h"
#include "gui/spoolview/editors/xy/XyModeEditorVolumePan.h"
#include "gui/spoolview/tabs/BackToWaveformTab.h"
#include "gui/spoolview/tabs/EditTab.h"
#include "gui/spoolview/tabs/LoopOnOffTab.h"
#include "gui/spoolview/tabs/ResetActiveParamTab.h"
#include "gui/spoolview/tabs/ResetAllParamsTab.h"
#include "gui/spoolview/tabs/SequenceTab.h"
#include "player/engine/VendrilEngine.h"
#include "player/settings/SnapModeValueConverter.h"

namespace
{
using hrbControllableAPI::Parameter;
using namespace SpoolviewGeometry;

// Proportions of D.
constexpr float triggerSwitchSide = 0.042f;
constexpr float dimRingRadius = 0.415f;
constexpr float dimRingThickness = 0.49f * 0.013f;
// Half the side of the markers' square, so the painted ring touches the edges of the marker, range
// and editor components.
constexpr float ringRadius = markerSquareSide / 2.0f;

// The background's edge steps in to this proportion of its radius at two notches; the outline
// goes clockwise from 12 o'clock over these arcs (degrees), outer and inner by turns.
constexpr float notchRadius = 0.875f;
constexpr float outlineArcs[] = { 113.31f, 9.63f, 114.12f, 9.63f, 113.31f };

constexpr float thinLine = 1.2f;

// The square every tab covers, centred on the circle.
constexpr float tabSquareSide = 0.96f;

/** A tab's centre angle: n sixteenths of a half turn, clockwise from 12 o'clock. */
constexpr float sixteenths (int n)
{
    // 24 sixteenths give 1.5 pi, which is 9 o'clock; 32 give a full turn, 12 o'clock again.
    return (float) n * juce::MathConstants<float>::pi / 16.0f;
}

// A drag grabs a marker whose handle is nearer than this part of the component's width.
constexpr float grabDivisor = 48.0f;

/** The entries of the parameter's value list, read as the type; entries that vanish while the
    list is read (a loop still loading) are left out. */
template <typename Value>
juce::Array<Value> entriesOf (const Parameter& parameter, Value (hrbControllableAPI::ParameterValue::*read)() const)
{
    // Stays empty for a parameter without a value list. An entry left out closes the gap, so an
    // index here need not be the index in the list.
    juce::Array<Value> values;
    if (const auto* list = parameter.getValueList())
        for (int i = 0; i < list->size(); ++i)
            if (const auto entry = list->get (i))
                values.add ((entry.get()->*read)());
    return values;
}

juce::Array<double> doublesOf (const Parameter& parameter)
{
    return entriesOf (parameter, &hrbControllableAPI::ParameterValue::getAsDouble);
}

TwinKeyboardComponent* findKeyboard (juce::Component& parent)
{
    // Depth first: a child is tested before its own children are searched, and the first keyboard
    // found ends the search. Null when the tree holds none.
    for (auto* child : parent.getChildren())
    {
        if (auto* keyboard = dynamic_cast<TwinKeyboardComponent*> (child))
            return keyboard;
        if (auto* keyboard = findKeyboard (*child))
            return keyboard;
    }
    return nullptr;
}

/** Pitch and formant changes need the sample prepared again. */
bool changesPreparation (const Parameter& parameter)
{
    // Goes by the start of the name, so whatever follows "editLoop.pitch" or "editLoop.formant"
    // counts too.
    const auto name = parameter.getName();
    return name.startsWith ("editLoop.pitch") || name.startsWith ("editLoop.formant");
}
} // namespace

// Builds the children from back to front: JUCE draws later siblings over earlier ones, so the
// order of the add calls is the stacking order. No engine is needed yet; methods that depend on
// one test for it until connect has run.
SpoolviewComponent::SpoolviewComponent (ScreenShell* screenShell)
    : shell (screenShell),
      activeSnapMode (hrbControllableLib::ParameterTypes::intType().createParameter ("activeSnapMode"))
{
    // The selector's value is only a copy of the snap setting it currently mirrors.
    activeSnapMode->setExcludedFromState (true);

    addAndMakeVisible (cursor);
    addAndMakeVisible (endMarker);
    addAndMakeVisible (beginMarker);
    addAndMakeVisible (range);
    addAndMakeVisible (triggerSwitch);

    auto* envelope = xyEditors.add (new XyModeEditorEnvelope (*this));
    auto* time = xyEditors.add (new XyModeEditorTime (*this));
    auto* pitchFormant = xyEditors.add (new XyModeEditorPitchFormant (*this));
    defaultXyEditor = xyEditors.add (new XyModeEditorVolumePan (*this));
    auto* cutoffResonance = xyEditors.add (new XyModeEditorCutoffResonance (*this));
    auto* reverse = xyEditors.add (new XyModeEditorReverse (*this));
    // Held by its own type, because add returns the array's element type and the loop tab below is
    // given the derived editor.
    auto* looping = new XyModeEditorLoop (*this);
    xyEditors.add (looping);

    // The order of these add calls matters: getSnapModeLabel uses an editor's position here as the
    // index into sliceEditorNames. An editor inserted or moved needs the same change there.
    auto* resampling = sliceEditors.add (new SliceModeEditorResampling (*this));
    auto* pitch = sliceEditors.add (new SliceModeEditorPitch (*this));
    auto* formant = sliceEditors.add (new SliceModeEditorFormant (*this));
    defaultSliceEditor = sliceEditors.add (new SliceModeEditor (*this, "editLoop.gain"));
    auto* balance = sliceEditors.add (new SliceModeEditor (*this, "editLoop.balance"));
    auto* cutoff = sliceEditors.add (new SliceModeEditorCutoff (*this));
    auto* resonance = sliceEditors.add (new SliceModeEditorResonance (*this));
    auto* reverseSlicesEditor = sliceEditors.add (new SliceModeEditorReverse (*this));

    // Mode tabs read from outside the circle, clockwise over the upper left quarter; action tabs
    // over the upper right, read from inside.
    using TabGeometry::TabKind;
    // Each mode tab gets a pad and a slice editor. Pitch and formant share one pad, as do volume
    // and panorama, and cutoff and resonance, but their slice editors differ. Envelope has no
    // slice editor, and setActiveEditors leaves slice mode for such a pair.
    tabs.add (new SpoolviewTab (*this, "ENVELOPE", sixteenths (23), TabKind::mode, envelope, nullptr));
    tabs.add (new SpoolviewTab (*this, "TIME", sixteenths (24), TabKind::mode, time, resampling));
    tabs.add (new SpoolviewTab (*this, "PITCH", sixteenths (25), TabKind::mode, pitchFormant, pitch));
    tabs.add (new SpoolviewTab (*this, "FORMANT", sixteenths (26), TabKind::mode, pitchFormant, formant));
    tabs.add (new SpoolviewTab (*this, "VOLUME", sixteenths (27), TabKind::mode, defaultXyEditor, defaultSliceEditor));
    tabs.add (new SpoolviewTab (*this, "PANORAMA", sixteenths (28), TabKind::mode, defaultXyEditor, balance));
    tabs.add (new SpoolviewTab (*this, "CUTOFF", sixteenths (29), TabKind::mode, cutoffResonance, cutoff));
    tabs.add (new SpoolviewTab (*this, "RESONANCE", sixteenths (30), TabKind::mode, cutoffResonance, resonance));
    tabs.add (new SpoolviewTab (*this, "REVERSE", sixteenths (31), TabKind::mode, reverse, reverseSlicesEditor));
    loopOnOffTab = new LoopOnOffTab (*this, sixteenths (32), *looping);
    tabs.add (loopOnOffTab);
    tabs.add (new ResetActiveParamTab (*this, sixteenths (35)));
    tabs.add (new SequenceTab (*this, sixteenths (37)));
    tabs.add (new BackToWaveformTab (*this, sixteenths (39)));
    tabs.add (new EditTab (*this, sixteenths (41)));
    tabs.add (new ResetAllParamsTab (*this, sixteenths (43)));

    // Added without being made visible; setActiveEditors shows the chosen one later.
    for (auto* editor : xyEditors)
        addChildComponent (editor);
    for (auto* editor : sliceEditors)
        addChildComponent (editor);

    // Above the editors, which stay inside the inner edge of the ring.
    juce::Array<float> angles;
    // The angles are gathered in a pass of their own because angularReach takes the whole list to
    // work out the reach of a single tab.
    for (auto* tab : tabs)
        angles.add (tab->getAngle());
    for (int i = 0; i < tabs.size(); ++i)
    {
        tabs[i]->setAngularReach (TabGeometry::angularReach (angles, i));
        addAndMakeVisible (tabs[i]);
    }

    // Painting goes through a cached image, so a change in what is painted here shows only after a
    // repaint call.
    setBufferedToImage (true);
    // The circle leaves the corners of the component unpainted, so the parent has to be drawn
    // behind it.
    setOpaque (false);
    activeSnapMode->addListener (this, true);
    resized();
}

SpoolviewComponent::~SpoolviewComponent()
{
    // This listener dates from the constructor and must go even if connect never ran; the ones
    // below exist only once an engine is set.
    activeSnapMode->removeListener (this, true);

    if (engine == nullptr)
        return;

    editLoopIndex->removeListener (&cursor, false);
    // Must name the same parameters that connect listens to. One added there and forgotten here
    // would keep a pointer to a destroyed view.
    for (auto* observed : { editLoopIndex.get(), loopSnapTimes.get(), loopSnapMode.get(), globalReverse.get(), reverseSnapTimes.get(),
                            adjusting.get(), rendering.get(), triggerSyncSnapMode.get() })
        observed->removeListener (this, false);
    // The editors are still alive in the destructor's body, so their snap modes can be asked for
    // in the same way as in connect.
    for (auto* editor : sliceEditors)
        if (auto* mode = editor->getSnapModeParameter())
            mode->removeListener (this, false);
}

void SpoolviewComponent::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engineToShow)
{
    // A second call does nothing, even with another engine: the view stays with its first one, and
    // no listener is added twice.
    if (engine != nullptr)
        return;
    engine = &engineToShow;
    // The editors connected below write through it; the keyboard it asks is found at the end.
    selectionWriter = std::make_unique<SelectionWriter> (*engine, [this] { return keyboard != nullptr ? keyboard->getSelectedKeys() : juce::Array<int>(); });

    auto& dispatcher = engine->getDispatcher();
    // Two listeners on one parameter: the cursor for itself, and the view for the snap selector
    // and the waveform. The destructor takes off both.
    editLoopIndex = engine->getEditLoopIndexParameter();
    editLoopIndex->addListener (&cursor, false);
    connector.addConnection (&cursor, nullptr, editLoopIndex.get(), &cursor, false, nullptr);
    editLoopIndex->addListener (this, false);
    connector.addConnection (this, nullptr, editLoopIndex.get(), this, false, nullptr);

    loopSnapTimes = dispatcher.getParameter ("editLoop.loopSnapTimes");
    loopSnapMode = dispatcher.getParameter ("editLoop.loopSnapMode");
    nextBeginLoop = dispatcher.getParameter ("editLoop.nextBeginLoop");
    nextEndLoop = dispatcher.getParameter ("editLoop.nextEndLoop");
    nextLoopLength = dispatcher.getParameter ("editLoop.nextLoopLength");
    beginLoopFraction = dispatcher.getParameter ("editLoop.beginLoopFraction");
    endLoopFraction = dispatcher.getParameter ("editLoop.endLoopFraction");
    reverseSnapTimes = dispatcher.getParameter ("editLoop.reverse.snapTimes");
    reverseSlices = dispatcher.getParameter ("editLoop.reverse.slices");
    globalReverse = dispatcher.getParameter ("editLoop.globalReverse");
    adjusting = dispatcher.getParameter ("editLoop.adjusting");
    rendering = dispatcher.getParameter ("editLoop.rendering");

    // The pending begin and end are missing here on purpose of division: the markers and the range
    // listen to them on their own.
    for (auto* observed : { loopSnapTimes.get(), loopSnapMode.get(), globalReverse.get(), reverseSnapTimes.get(), rendering.get() })
    {
        observed->addListener (this, false);
        connector.addConnection (this, nullptr, observed, this, false, nullptr);
    }
    // "adjusting" stays out of the recorded bindings: the view hears it until it goes itself.
    adjusting->addListener (this, false);

    cursor.connect (connector, *engine);
    range.connect (connector, *engine);
    beginMarker.connect (connector, *engine);
    endMarker.connect (connector, *engine);
    for (auto* editor : xyEditors)
        editor->connect (connector, *engine);
    for (auto* editor : sliceEditors)
        editor->connect (connector, *engine);

    loopOnOffTab->connect (connector);

    // Every parameter the selector may mirror: a change made elsewhere (undo, a pasted setting, a
    // restored state, the host) shows in the selector too. The loop's own snap mode is heard above.
    triggerSyncSnapMode = &engine->getMasterChain().getTriggerSync().getSnapModeParameter();
    juce::Array<Parameter*> snapTargets { triggerSyncSnapMode.get() };
    for (auto* editor : sliceEditors)
        if (auto* mode = editor->getSnapModeParameter())
            snapTargets.add (mode);
    for (auto* observed : snapTargets)
    {
        observed->addListener (this, false);
        connector.addConnection (this, nullptr, observed, this, false, nullptr);
    }

    triggerSwitch.connect (*engine);

    // Searched for once, so the view must already sit in the same component tree as the keyboard.
    // If none is found, the selection writer is given an empty list of keys.
    if (auto* top = getTopLevelComponent())
        keyboard = findKeyboard (*top);

    activeSnapMode->setValueConverter (new SnapModeValueConverter());
    // The first fill of the selector; until here followSnapTarget returned early or had not been
    // called with a complete set of parameters.
    followSnapTarget();

    fullRepaintPending = true;
    repaint();
}

// Asks in the same order as getSnapTarget: the browser screen first, then the slice editor, then
// the loop. Keep the two in step, or the label names another setting than the one the selector
// changes.
juce::String SpoolviewComponent::getSnapModeLabel() const
{
    if (shell != nullptr && shell->isBrowserScreenShown())
        return "Trigger Sync";
    if (sliceMode && activeSliceEditor != nullptr)
        return sliceEditorNames[sliceEditors.indexOf (activeSliceEditor)] + " Snap";
    return "Spoolview Snap";
}

void SpoolviewComponent::sliceDirectionsChanged()
{
    fullRepaintPending = true;
    repaint();
}

// Null when no editor is open, in which case the plain waveform view is showing.
juce::Component* SpoolviewComponent::getActiveEditor() const noexcept
{
    if (sliceMode && activeSliceEditor != nullptr)
        return activeSliceEditor;
    return activeXyEditor;
}

// Takes the pair of editors belonging to a mode and shows at most one of them. Both pointers may
// be null, which hides all editors. Tabs and snap selector are brought up to date last, since they
// depend on the new pair and on slice mode.
void SpoolviewComponent::setActiveEditors (XyModeEditor* xyEditor, SliceModeEditor* sliceEditor)
{
    activeXyEditor = xyEditor;
    activeSliceEditor = sliceEditor;
    // A pair with only a pad cannot be shown in slice mode, so the mode ends. With both null it is
    // kept for the next pair.
    if (sliceMode && sliceEditor == nullptr && xyEditor != nullptr)
        sliceMode = false;

    // When both editors are given, slice mode decides: with the volume pad and the gain slices, on
    // shows the slices and off the pad. When only one is given, it shows in either case.
    for (auto* editor : xyEditors)
        editor->setVisible (editor == xyEditor && (! sliceMode || sliceEditor == nullptr));
    for (auto* editor : sliceEditors)
        editor->setVisible (editor == sliceEditor && (sliceMode || xyEditor == nullptr));
    for (auto* tab : tabs)
        tab->refresh();

    // A different editor or mode can mean a different snap setting behind the selector.
    followSnapTarget();
}

void SpoolviewComponent::closeEditors()
{
    setActiveEditors (nullptr, nullptr);
    repaint();
}

// Runs the current pair through setActiveEditors again, which may turn the mode straight off when
// the pair has a pad but no slice editor.
void SpoolviewComponent::setSliceMode (bool on)
{
    sliceMode = on;
    setActiveEditors (activeXyEditor, activeSliceEditor);
    repaint();
}

void SpoolviewComponent::showDefaultEditors()
{
    setActiveEditors (defaultXyEditor, defaultSliceEditor);
}

void SpoolviewComponent::followSnapTarget()
{
    // getSnapTarget dereferences the engine and the loop's parameters, so it must not be reached
    // before connect.
    if (engine == nullptr)
        return;

    // The value before the choices, and nothing written back: the selector's own listener hears
    // both copies, and would otherwise take them for a choice made in the selector.
    const juce::ScopedValueSetter<bool> following (followingSnapTarget, true);
    auto& target = getSnapTarget();
    activeSnapMode->getValue()->copyFrom (*target.getValue());
    activeSnapMode->getChoices()->assignFrom (*target.getChoices());
}

// Begin in x and end in y, as fractions of the sample. This is the range playing now, not the
// pending one that the markers show; (0, 0) before connect.
juce::Point<double> SpoolviewComponent::getCurrentLoopRange() const
{
    if (engine == nullptr)
        return {};
    return { beginLoopFraction->getValue()->getAsDouble(), endLoopFraction->getValue()->getAsDouble() };
}

// The selection writer is created in connect. Until then this call and the four below quietly do
// nothing.
void SpoolviewComponent::applyToSelectedKeys (Parameter& parameter) const
{
    if (selectionWriter != nullptr)
        selectionWriter->applyToSelectedKeys (parameter);
}

void SpoolviewComponent::setDoubleOnSelection (Parameter& parameter, double value) const
{
    if (selectionWriter != nullptr)
        selectionWriter->setDoubleOnSelection (parameter, value);
}

void SpoolviewComponent::setBoolOnSelection (Parameter& parameter, bool value) const
{
    if (selectionWriter != nullptr)
        selectionWriter->setBoolOnSelection (parameter, value);
}

void SpoolviewComponent::setChoiceOnSelection (Parameter& parameter, int choiceIndex) const
{
    if (selectionWriter != nullptr)
        selectionWriter->setChoiceOnSelection (parameter, choiceIndex);
}

void SpoolviewComponent::markAdjusting() const
{
    if (selectionWriter != nullptr)
        selectionWriter->markAdjusting();
}

// Puts the pending range back to the whole sample: begin 0 and length 1. Both are set before
// either is passed on to the selected keys.
void SpoolviewComponent::resetLoopRange() const
{
    if (engine == nullptr)
        return;

    // The length, not the end: the engine derives the end from begin and length.
    nextBeginLoop->getValue()->setFromDouble (0.0);
    nextLoopLength->getValue()->setFromDouble (1.0);
    applyToSelectedKeys (*nextBeginLoop);
    applyToSelectedKeys (*nextLoopLength);
}

void SpoolviewComponent::resetSlices (SliceModeEditor& editor) const
{
    // An editor without a slices parameter has nothing to reset here.
    auto* slices = editor.getSlicesParameter();
    if (slices == nullptr)
        return;

    // The default is a single value, copied into one list entry after another; the list keeps its
    // size.
    if (const auto* list = slices->getValueList())
        for (int i = 0; i < list->size(); ++i)
            if (const auto entry = list->get (i))
                entry->copyFrom (*slices->getDefaultValue());
    // The editor is told directly, after the last entry is written, so that it takes up the
    // finished list once.
    editor.parameterChanged (slices);
    applyToSelectedKeys (*slices);
}

// Resets a pad's extras and then its two axes. A pad may lack an axis, which is skipped while the
// other is still reset.
void SpoolviewComponent::resetPad (XyModeEditor& editor) const
{
    editor.resetExtras();
    for (auto* parameter : { editor.getXParameter(), editor.getYParameter() })
    {
        if (parameter == nullptr)
            continue;
        parameter->getValue()->copyFrom (*parameter->getDefaultValue());
        editor.parameterChanged (parameter);
        applyToSelectedKeys (*parameter);
    }
}

// Resets what is on show: the slices in slice mode, the loop range when no pad is open, otherwise
// the pad. The adjusting mark is set after the values, and only where a pitch or formant parameter
// was among them.
void SpoolviewComponent::resetActiveParameter() const
{
    if (sliceMode && activeSliceEditor != nullptr)
    {
        resetSlices (*activeSliceEditor);
        if (auto* slices = activeSliceEditor->getSlicesParameter(); slices != nullptr && changesPreparation (*slices))
            markAdjusting();
    }
    else if (activeXyEditor == nullptr)
    {
        resetLoopRange();
    }
    else
    {
        resetPad (*activeXyEditor);
        auto* x = activeXyEditor->getXParameter();
        auto* y = activeXyEditor->getYParameter();
        if (x != nullptr && y != nullptr && (changesPreparation (*x) || changesPreparation (*y)))
            markAdjusting();
    }
}

// Covers all pads, all slice editors and the loop range, whether visible or not. The adjusting
// mark is set once at the end, without testing names.
void SpoolviewComponent::resetAllParameters() const
{
    for (auto* editor : xyEditors)
        resetPad (*editor);
    for (auto* editor : sliceEditors)
        resetSlices (*editor);
    resetLoopRange();
    markAdjusting();
}

// Requires connect to have run; both callers test the engine first. The browser screen takes
// precedence over an open slice editor, and a slice editor without a snap mode of its own falls
// through to the loop's.
Parameter& SpoolviewComponent::getSnapTarget() const
{
    if (shell != nullptr && shell->isBrowserScreenShown())
        return engine->getMasterChain().getTriggerSync().getSnapModeParameter();
    if (sliceMode && activeSliceEditor != nullptr && activeSliceEditor->getSnapModeParameter() != nullptr)
        return *activeSliceEditor->getSnapModeParameter();
    return *loopSnapMode;
}

// Expects a point in this component's coordinates and measures it around the centre of the
// markers' square, so clicks agree with what the markers draw. Before connect the grid is empty.
double SpoolviewComponent::positionAt (juce::Point<float> point) const
{
    const double f = fractionAt (point, beginMarker.getBounds().toFloat().getCentre());
    return snapToGrid (f, loopSnapTimes != nullptr ? doublesOf (*loopSnapTimes) : juce::Array<double>());
}

// Only the circle takes the mouse; the corners leave it to what lies behind. The distance is cut
// to whole pixels first: with a limit of 99.5, a point 99.7 away counts as 99 and still hits.
bool SpoolviewComponent::hitTest (int x, int y)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    return (float) (int) centre.getDistanceFrom ({ (float) x, (float) y }) < hitRadius * getDiameter();
}

// Centres all children on the circle and rebuilds the background outline, with sizes in proportion
// to the diameter.
void SpoolviewComponent::resized()
{
    const float d = getDiameter();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto square = [&] (float side) { return juce::Rectangle<float> (side * d, side * d).withCentre (centre).toNearestInt(); };

    // Cursor, range, markers and editors get identical bounds and thus share local coordinates.
    // dragStep relies on this when it measures the end marker's handle in the begin marker's
    // coordinates.
    for (juce::Component* child : { (juce::Component*) &cursor, (juce::Component*) &range, (juce::Component*) &beginMarker, (juce::Component*) &endMarker })
        child->setBounds (square (markerSquareSide));
    for (auto* editor : xyEditors)
        editor->setBounds (square (markerSquareSide));
    for (auto* editor : sliceEditors)
        editor->setBounds (square (markerSquareSide));
    triggerSwitch.setBounds (square (triggerSwitchSide));
    for (auto* tab : tabs)
        tab->setBounds (square (tabSquareSide));

    const float outer = hitRadius * d;
    const float inner = notchRadius * outer;
    backgroundShape.clear();
    float from = 0.0f;
    // The arcs run to 113.31, 122.94, 237.06, 246.69 and 360 degrees; those with an odd index use
    // the smaller radius and form the notches.
    for (size_t i = 0; i < std::size (outlineArcs); ++i)
    {
        const float radius = i % 2 == 0 ? outer : inner;
        const float to = from + juce::degreesToRadians (outlineArcs[i]);
        // Only the first arc starts a new sub-path. The others are joined to the previous end by a
        // straight line, which draws the sides of the notches.
        backgroundShape.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, i == 0);
        from = to;
    }
    backgroundShape.closeSubPath();

    repaint();
}

void SpoolviewComponent::paint (juce::Graphics& g)
{
    // A partial repaint leaves the flag set; only a paint whose clip is the whole component clears
    // it.
    if (fullRepaintPending && g.getClipBounds() == getLocalBounds())
        fullRepaintPending = false;

    const float d = getDiameter();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float radius = ringRadius * d;

    g.setColour (juce::Colours::black);
    g.fillPath (backgroundShape);
    g.setColour (Palette::panelColour);
    g.strokePath (backgroundShape, juce::PathStrokeType (thinLine));

    const float dimRadius = dimRingRadius * d;
    g.setColour (Palette::highlightDimColour);
    g.drawEllipse (juce::Rectangle<float> (2.0f * dimRadius, 2.0f * dimRadius).withCentre (centre), dimRingThickness * d);
    g.setColour (Palette::highlightColour);
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), thinLine);

    // Background and rings need no engine; grid and waveform read its parameters.
    if (engine == nullptr)
        return;

    const auto grid = doublesOf (*loopSnapTimes);
    // A list of exactly offGridEntries entries counts as no grid, so no lines are drawn.
    if (grid.size() != offGridEntries)
    {
        for (const double t : grid)
        {
            // Grid times are fractions of a turn: 0.5 draws its line at 6 o'clock, across the
            // width of the ring.
            const float angle = juce::MathConstants<float>::twoPi * (float) t;
            g.drawLine ({ centre.getPointOnCircumference (ringInner * radius, angle), centre.getPointOnCircumference (radius, angle) }, thinLine);
        }
    }

    paintWaveform (g, radius);
}

// Called from paint after its engine test, so the engine is not null here. The edit loop or its
// prepared sample may still be missing, and then no waveform is drawn.
void SpoolviewComponent::paintWaveform (juce::Graphics& g, float radius) const
{
    auto* loop = engine->getEditLoop();
    if (loop == nullptr)
        return;
    // Held only while painting: the loop may drop the sample at any time after.
    const auto sample = loop->getSampleSource().getPreparedSample();
    if (sample == nullptr)
        return;

    // Slice times and directions are read afresh at each paint, as is the global direction below.
    const SliceReverse slices { doublesOf (*reverseSnapTimes), entriesOf (*reverseSlices, &hrbControllableAPI::ParameterValue::getAsBool) };
    const bool reversed = globalReverse->getValue()->getAsBool();
    const auto centre = getLocalBounds().toFloat().getCentre();

    // Both traces go into one path as closed outlines, the one with upper false first, so that the
    // fill below can work on the two together.
    juce::Path waveform;
    for (const bool upper : { false, true })
    {
        const auto points = waveformTrace (sample->getForwardOverview(), sample->getReversedOverview(), slices, reversed, upper, centre,
                                           waveformRadius * radius);
        for (int i = 0; i < points.size(); ++i)
        {
            if (i == 0)
                waveform.startNewSubPath (points.getUnchecked (i));
            else
                waveform.lineTo (points.getUnchecked (i));
        }
        waveform.closeSubPath();
    }

    // Even-odd filling leaves blank what both outlines enclose, so the waveform appears as the
    // band between its two traces and not as a filled disc.
    waveform.setUsingNonZeroWinding (false);
    g.setColour (Palette::highlightColour);
    g.fillPath (waveform);
}

// A parameter without an automation handle has no gesture to report. A gesture begun here must be
// ended by endGesture on the same parameter.
void SpoolviewComponent::beginGesture (Parameter& parameter) const
{
    if (auto* handle = parameter.getAutomationHandle())
        handle->beginGesture();
}

void SpoolviewComponent::endGesture (Parameter& parameter) const
{
    if (auto* handle = parameter.getAutomationHandle())
        handle->endGesture();
}

// One step of a drag, or the release that ends it. The first step chooses what is dragged, and
// that choice holds until mouseUp clears it, so passing close to the other marker does not switch
// over.
void SpoolviewComponent::dragStep (juce::Point<float> point, bool release)
{
    if (dragTarget == DragTarget::none)
    {
        // Handle points and distances in whole pixels, as the markers are drawn.
        const auto inMarker = beginMarker.getLocalPoint (this, point);
        const auto distanceTo = [&] (const LoopBeginMarker& marker) {
            return (int) inMarker.getDistanceFrom (marker.getHandlePoint().roundToInt().toFloat());
        };
        // A component 480 pixels wide gives a grab distance of 10 pixels.
        dragTarget = chooseTarget (distanceTo (beginMarker), distanceTo (endMarker), (float) getWidth() / grabDivisor, release);

        // The begin marker opens gestures on begin and length, the end marker on length only, the
        // range on begin only. mouseUp closes them by the same rule, so a change here needs one
        // there.
        if (dragTarget != DragTarget::endMarker)
            beginGesture (*nextBeginLoop);
        if (dragTarget != DragTarget::range)
            beginGesture (*nextLoopLength);
    }

    const double p = positionAt (point);
    // dragStart is the position of the previous step. The pending end is read as input, but only
    // begin and length are written.
    const auto writes = SpoolviewGeometry::dragStep (dragTarget, p, dragStart, nextBeginLoop->getValue()->getAsDouble(),
                                                     nextEndLoop->getValue()->getAsDouble(), release);
    if (writes.writeLength)
        setDoubleOnSelection (*nextLoopLength, writes.length);
    if (writes.writeBegin)
        setDoubleOnSelection (*nextBeginLoop, writes.begin);
    // The next step measures its movement from here, not from where the mouse went down.
    dragStart = p;
}

void SpoolviewComponent::mouseDown (const juce::MouseEvent& event)
{
    // -1 stands for no press in progress, so a further press during a drag does not move its
    // start. Nothing is written until the first step.
    if (engine != nullptr && dragStart == -1.0)
        dragStart = positionAt (event.position);
}

void SpoolviewComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto markerCentre = beginMarker.getBounds().toFloat().getCentre();
    // Outside the ring's outer edge the drag pauses: target and gestures stay as they are, and it
    // goes on once the pointer is back inside.
    if (engine != nullptr && event.position.getDistanceFrom (markerCentre) < (float) beginMarker.getWidth() / 2.0f)
        dragStep (event.position, false);
}

void SpoolviewComponent::mouseUp (const juce::MouseEvent& event)
{
    if (engine == nullptr)
        return;

    const float r = (float) beginMarker.getWidth() / 2.0f;
    const float d = event.position.getDistanceFrom (beginMarker.getBounds().toFloat().getCentre());
    // The release counts only on the ring itself, between its inner and outer edge. For a click
    // without movement this is the first step and chooses the target. A dragged range stays where
    // its last step put it.
    if (dragTarget != DragTarget::range && d >= ringInner * r && d < r)
        dragStep (event.position, true);

    // Closes the gestures that dragStep opened for this target; the host would otherwise see the
    // parameter as still being held.
    if (dragTarget == DragTarget::beginMarker || dragTarget == DragTarget::endMarker)
    {
        if (dragTarget == DragTarget::beginMarker)
            endGesture (*nextBeginLoop);
        endGesture (*nextLoopLength);
    }
    else if (dragTarget == DragTarget::range)
    {
        endGesture (*nextBeginLoop);
        beginMarker.repaint();
        endMarker.repaint();
    }
    // Back to no target and no start, so that the next press chooses anew.
    dragTarget = DragTarget::none;
    dragStart = -1.0;
}

// Serves both directions of the snap selector and then repaints, whichever parameter changed.
// Before connect only the repaint is left.
void SpoolviewComponent::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (engine != nullptr)
    {
        auto& target = getSnapTarget();

        // Another loop to show, or the snap setting shown changed elsewhere: the selector takes it.
        if (parameter == editLoopIndex || parameter.get() == &target)
            followSnapTarget();

        // A change of the selector counts as a choice only when followSnapTarget is not the one
        // writing it.
        if (parameter.get() == activeSnapMode.get() && ! followingSnapTarget)
        {
            const auto text = activeSnapMode->getValue()->getAsString();
            // Equal text means the target already has this setting, and stopping there keeps the
            // two from answering each other without end.
            if (text.isNotEmpty() && text != target.getValue()->getAsString())
            {
                target.getValue()->copyFrom (*activeSnapMode->getValue());

                // Slice editors nobody has edited yet cut their slices like the new choice. Only
                // a choice made here does: following another loop or editor writes nothing.
                if (&target != &engine->getMasterChain().getTriggerSync().getSnapModeParameter()
                    && activeSnapMode->getValue()->getAsInt() != SnapModeValueConverter::off)
                {
                    // The target has been written already and is skipped, as are editors without a
                    // snap mode and those whose slices have been changed from their defaults.
                    for (auto* editor : sliceEditors)
                        if (auto* mode = editor->getSnapModeParameter(); mode != nullptr && mode != &target && editor->holdsOnlyDefaults())
                            mode->getValue()->copyFrom (*activeSnapMode->getValue());
                }
            }
        }
    }

    // Reached by all changes, including those that only affect the waveform or the grid, such as
    // the reverse switch or new snap times.
    fullRepaintPending = true;
    repaint();
}
