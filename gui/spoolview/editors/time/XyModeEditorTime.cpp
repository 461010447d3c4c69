/*
 * Keeps the editor's own factor in step with two edit-loop parameters, the fine factor on the x
 * axis and the coarse factor on the y axis. A change of either runs through parameterChanged and
 * resamplingChanged into the factor, and a choice by the user runs back through
 * writeCoarseFromFactor into the coarse factor of the selection. Free mode decides whether the
 * sliders are rastered and the tempo and factor boxes take typed text. connect has to run before
 * any of this works, as it fetches the parameters and adds the listeners that the destructor takes
 * off again.
 */
#include "gui/spoolview/editors/time/XyModeEditorTime.h"

#include "framework/api/AutomationHandle.h"
#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorGeometry.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/time/ResampleFactorParameter.h"
#include "player/engine/VendrilEngine.h"

namespace
{
/** A chosen factor is written into the coarse factor only when that moves it by more than this. */
constexpr double factorThreshold = 1e-5;
/** The disc's margin is inset by this much more for its ring. */
constexpr float ringInset = 10.0f;
// A share of half the editor's width, used as the radius of the clickable circle: a width of 400
// gives 0.92 * 200 = 184 px.
constexpr float discOfHalfWidth = 0.92f;
/** Darker than the pads' disc: the boxes and sliders sit right on it. */
constexpr float discAlpha = 0.8f;

// The comparison is exact, so a value that differs from a choice only by rounding is not a choice.
// A parameter without a choice list has none, and the answer is false.
bool isChoice (const hrbControllableAPI::Parameter& parameter, double value)
{
    const auto* choices = parameter.getChoices();
    for (int i = 0; choices != nullptr && i < choices->size(); ++i)
        if (choices->get (i)->getAsDouble() == value)
            return true;
    return false;
}
} // namespace

// The base gets the fine factor as x and the coarse factor as y, which is why xParameter and
// yParameter stand for these two throughout. The factor is created here and not fetched from the
// engine, so it exists before connect.
XyModeEditorTime::XyModeEditorTime (EditorOwner& editorOwner)
    : XyModeEditor (editorOwner, { "Finetuning", "editLoop.resamplingRatio.fine", {} }, { "Factor", "editLoop.resamplingRatio.xyMode", {} }),
      factor (ResampleFactorParameter::create())
{
    playModeBox.getComboBox().setTextWhenNothingSelected ("N.A.");

    auto& tempoCombo = tempoBox.getComboBox();
    tempoCombo.setTooltip ("set the tempo for the active loop");
    tempoCombo.setEditableText (true);
    tempoCombo.setTextWhenNothingSelected ({});
    tempoCombo.setTextWhenNoChoicesAvailable ("(no choices)");

    auto& factorCombo = factorBox.getComboBox();
    factorCombo.setTooltip ("set the FX factor for the active loop");
    factorCombo.setTextWhenNothingSelected ("-");
    factorCombo.setTextWhenNoChoicesAvailable ("(no choices)");
    // Runs after the box's binding has written the chosen factor.
    factorCombo.onChange = [this] { writeCoarseFromFactor(); };

    // The click flips the toggle state by itself, and the button's listener then reads the new
    // state and writes it to the selection.
    syncButton.setClickingTogglesState (true);
    setLookAndFeel (&look);

    for (auto* child : std::initializer_list<juce::Component*> { &algorithmBox, &snapModeBox, &syncButton, &tempoBox, &factorBox, &playModeBox,
                                                                 &tempoSlider, &factorSlider })
        addAndMakeVisible (child);

    for (auto* slider : { &tempoSlider, &factorSlider })
    {
        slider->addChangeListener (this);
        // With true, events from components nested inside the slider arrive here too, which is why
        // gestureParameter also asks for parents.
        slider->addMouseListener (this, true);
    }
}

XyModeEditorTime::~XyModeEditorTime()
{
    for (auto* parameter : { stretchType.get(), effectType.get(), factor.get(), freeMode.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);

    algorithmBox.getComboBox().removeListener (stretchTypeListener.get());
    playModeBox.getComboBox().removeListener (effectTypeListener.get());
    snapModeBox.getComboBox().removeListener (snapModeListener.get());
    tempoBox.getComboBox().removeListener (tempoBoxListener.get());
    syncButton.removeListener (freeModeListener.get());
    for (auto* slider : { &tempoSlider, &factorSlider })
    {
        slider->removeChangeListener (this);
        slider->removeMouseListener (this);
    }
    // The look is a member and is destroyed before the Component base, so the editor must let go
    // of it first.
    setLookAndFeel (nullptr);
}

// Each parameter registered here needs its removal in the destructor, or it would go on calling a
// destroyed editor.
void XyModeEditorTime::listen (hrbControllableAPI::Parameter* parameter)
{
    if (parameter != nullptr)
        parameter->addListener (this, false);
}

void XyModeEditorTime::connect (hrbControllableToolbox::ControllableComponentConnector& componentConnector, VendrilEngine& engine)
{
    // A found x parameter marks the editor as connected; running on would add the listeners a
    // second time.
    if (xParameter != nullptr)
        return;

    XyModeEditor::connect (componentConnector, engine);

    // The boxes are bound before the editor listens, so that "N/A" is written after the box shows
    // the play mode's value.
    auto& dispatcher = engine.getDispatcher();
    stretchType = dispatcher.getParameter ("editLoop.timeStretchType");
    // Only the algorithm passes true and so also marks the selected keys as adjusting when its
    // choice changes.
    stretchTypeListener = MultiSelectionComboBoxListener::bind (componentConnector, algorithmBox.getComboBox(), stretchType.get(), owner, true);
    listen (stretchType.get());
    effectType = dispatcher.getParameter ("editLoop.timeEffectType");
    effectTypeListener = MultiSelectionComboBoxListener::bind (componentConnector, playModeBox.getComboBox(), effectType.get(), owner, false);
    listen (effectType.get());
    snapMode = dispatcher.getParameter ("editLoop.resamplingRatio.snapMode");
    snapModeListener = MultiSelectionComboBoxListener::bind (componentConnector, snapModeBox.getComboBox(), snapMode.get(), owner, false);

    tempo = dispatcher.getParameter ("editLoop.relativeBpm");
    tempoBoxListener = MultiSelectionComboBoxListener::bind (componentConnector, tempoBox.getComboBox(), tempo.get(), owner, false);
    tempoSliderListener = std::make_unique<MultiSelectionSliderListener> (owner, false);
    tempoSlider.addListener (tempoSliderListener.get());

    tempoSlider.setParameter (tempo.get());
    factorSlider.setParameter (factor.get());
    // The factor box gets no selection listener: its parameter belongs to the editor and not to a
    // key, so a choice reaches the keys only as a coarse factor, through onChange.
    componentConnector.connect (factorBox.getComboBox(), factor.get(), -1);
    listen (factor.get());

    freeMode = dispatcher.getParameter ("editLoop.freeMode");
    listen (freeMode.get());
    if (freeMode != nullptr)
    {
        freeModeListener = std::make_unique<MultiSelectionButtonListener> (owner, *freeMode);
        syncButton.addListener (freeModeListener.get());
        // Shows the current state at once instead of waiting for the first change. It comes after
        // the sliders have their parameters, because a slider without one is skipped there.
        freeModeChanged();
    }
}

void XyModeEditorTime::resetExtras()
{
    for (auto* parameter : { stretchType.get(), effectType.get(), freeMode.get(), tempo.get() })
        if (parameter != nullptr)
            parameter->getValue()->copyFrom (*parameter->getDefaultValue());
    if (snapMode != nullptr)
        snapMode->getValue()->setFromInt (snapMode->getDefaultValue()->getAsInt());

    // Runs after the defaults are in place, since the writer is handed the parameter alone and no
    // value.
    for (auto* parameter : { effectType.get(), tempo.get() })
        if (parameter != nullptr)
            owner.getSelectionWriter().applyToSelectedKeys (*parameter);
}

void XyModeEditorTime::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    // The base goes first so that its cached x and y are up to date before the factor is worked
    // out.
    XyModeEditor::parameterChanged (parameter);

    if (parameter == nullptr)
        return;
    if (parameter == xParameter || parameter == yParameter)
        resamplingChanged();
    else if (parameter == factor)
        factorChanged();
    else if (parameter == effectType || parameter == stretchType)
        modesChanged();
    else if (parameter == freeMode)
        freeModeChanged();
}

// Testing the coarse factor covers both: the base looks it up only once the fine factor has been
// found.
void XyModeEditorTime::resamplingChanged()
{
    if (yParameter == nullptr)
        return;

    const float coarse = (float) yParameter->getValue()->getAsDouble();
    const float fine = (float) xParameter->getValue()->getAsDouble();
    auto& value = *factor->getValue();

    // With coarse 2 and fine 1.01 the distance 0.01 exceeds 0.005, so free mode goes on and the
    // factor becomes 2.02. With fine 1.003 the loop still counts as following the choices, and the
    // factor shows the plain 2.
    if (std::abs (fine - 1.0f) > (float) fineThreshold)
    {
        if (freeMode != nullptr)
            owner.getSelectionWriter().setBoolOnSelection (*freeMode, true);
        value.setFromDouble ((double) (coarse * fine));
    }
    else if (value.getAsDouble() != (double) coarse)
    {
        value.setFromDouble ((double) coarse);
    }
}

// This only ever turns free mode on; a factor that returns to one of its choices leaves it as it
// is.
void XyModeEditorTime::factorChanged()
{
    if (freeMode != nullptr && ! isChoice (*factor, factor->getValue()->getAsDouble()))
        owner.getSelectionWriter().setBoolOnSelection (*freeMode, true);
}

// Inverts the product shown in the factor: a factor of 2.02 at fine 1.01 gives a coarse factor of
// 2. The limits are those of the coarse parameter, not of the factor.
void XyModeEditorTime::writeCoarseFromFactor()
{
    if (yParameter == nullptr)
        return;

    const double fine = xParameter->getValue()->getAsDouble();
    const double coarse = juce::jlimit (yParameter->getMinimum()->getAsDouble(), yParameter->getMaximum()->getAsDouble(),
                                        factor->getValue()->getAsDouble() / fine);

    // The factor was stored from a float product, so dividing it by fine returns the old coarse
    // factor only to within rounding. Without the threshold, a press that moves nothing could
    // rewrite the coarse factor on every selected key.
    if (std::abs (coarse - yParameter->getValue()->getAsDouble()) > factorThreshold)
        owner.getSelectionWriter().setDoubleOnSelection (*yParameter, coarse);
}

void XyModeEditorTime::modesChanged()
{
    if (stretchType == nullptr || effectType == nullptr)
        return;

    const bool pitchSpeed = stretchType->getValue()->getAsString().equalsIgnoreCase ("Pitch Speed");
    const int effectIndex = effectType->getValue()->getAsInt();
    // The snap mode needs both a play mode other than index 0 and an algorithm other than "Pitch
    // Speed"; the play mode needs only the latter.
    snapModeBox.getComboBox().setEnabled (effectIndex != 0 && ! pitchSpeed);
    playModeBox.getComboBox().setEnabled (! pitchSpeed);

    if (! pitchSpeed)
        effectType->getValue()->setFromInt (effectIndex);
    else
        // The box's binding shows the play mode's new value from a message of its own, which may
        // come after this one: the text is written once the messages pending now are through.
        juce::MessageManager::callAsync ([box = juce::Component::SafePointer<juce::ComboBox> (&playModeBox.getComboBox())] {
            // The safe pointer is null if the editor has gone before the message runs. The text is
            // set without notification because it is no choice and must not reach the selected
            // keys through the box's listener.
            if (box != nullptr)
                box->setText ("N/A", juce::dontSendNotification);
        });
}

// Needs a free mode parameter; connect tests for it, and parameterChanged gets here only with a
// parameter that is not null.
void XyModeEditorTime::freeModeChanged()
{
    const bool free = freeMode->getValue()->getAsBool();
    for (auto* slider : { &tempoSlider, &factorSlider })
        if (slider->getParameter() != nullptr)
            slider->setRastered (! free);
    // The toggle state is the free flag itself, so the button is on in free mode. Sending a
    // notification would act like a click and write the state back to the selection.
    syncButton.setToggleState (free, juce::dontSendNotification);
    tempoBox.getComboBox().setEditableText (free);
    factorBox.getComboBox().setEditableText (free);
}

void XyModeEditorTime::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &tempoSlider || tempo == nullptr)
        return;

    // Both sides are compared as float. A tempo held as the double 120.1 differs from the slider's
    // float 120.1, and comparing in double would write it again although nothing moved.
    const float value = tempoSlider.getModifiedValue();
    if (value != (float) tempo->getValue()->getAsDouble())
        owner.getSelectionWriter().setDoubleOnSelection (*tempo, (double) value);
}

// The factor slider stands for the coarse parameter here, because that is what its movement
// finally writes.
hrbControllableAPI::Parameter* XyModeEditorTime::gestureParameter (const juce::MouseEvent& event) const
{
    if (event.eventComponent == &factorSlider || factorSlider.isParentOf (event.eventComponent))
        return yParameter.get();
    if (event.eventComponent == &tempoSlider || tempoSlider.isParentOf (event.eventComponent))
        return tempo.get();
    return nullptr;
}

// Replaces the base's handling, which would open gestures on both axes. The gesture opens before
// the coarse factor is first written, so that the host sees the write inside it.
void XyModeEditorTime::mouseDown (const juce::MouseEvent& event)
{
    if (auto* parameter = gestureParameter (event))
        if (auto* handle = parameter->getAutomationHandle())
            handle->beginGesture();
    followFactorSlider (event);
}

void XyModeEditorTime::mouseDrag (const juce::MouseEvent& event)
{
    // The disc has no pad: only the factor slider's drags matter here.
    followFactorSlider (event);
}

void XyModeEditorTime::mouseDoubleClick (const juce::MouseEvent& event)
{
    followFactorSlider (event);
}

// Without a coarse factor both sides of the comparison can be null, even for a press on the disc;
// writeCoarseFromFactor then returns at its own test.
void XyModeEditorTime::followFactorSlider (const juce::MouseEvent& event)
{
    // The slider has already written the factor at its pointer.
    if (gestureParameter (event) == yParameter.get())
        writeCoarseFromFactor();
}

void XyModeEditorTime::mouseUp (const juce::MouseEvent& event)
{
    // JUCE sends the release to the component that took the press, so the same parameter is found
    // and its gesture is closed.
    if (auto* parameter = gestureParameter (event))
        if (auto* handle = parameter->getAutomationHandle())
            handle->endGesture();
}

// Does not call the base, so neither its frame nor its pad appears; the boxes and sliders draw
// themselves on top as children.
void XyModeEditorTime::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto disc = EditorGeometry::disc (h);
    g.setColour (juce::Colours::black.withAlpha (discAlpha));
    g.fillEllipse (disc);
    g.setColour (Palette::highlightColour);
    g.drawEllipse (disc.reduced (ringInset), 2.0f);
}

// Widens the base's clickable area from its central square to a circle. JUCE asks the parent
// before its children, so a part of a box or slider outside the circle gets no clicks.
bool XyModeEditorTime::hitTest (int x, int y)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= discOfHalfWidth * (float) getWidth() / 2.0f;
}

// At a side of 360, a is 102 and b is 20: the boxes are 76 wide in a row of 229, and the sliders
// are 281 wide. The space above the button is 8.5 b, or 170, and is used up by 4 b of margin, 2 b
// of boxes and 2.5 b for the slider. The removeFrom calls consume the area, so their order is the
// layout.
void XyModeEditorTime::resized()
{
    XyModeEditor::resized();

    const int w = getWidth();
    const int h = getHeight();
    const int a = w / 4 + 12;
    const int b = h / 18;
    const int boxWidth = 3 * a / 4;
    const int rowWidth = 9 * a / 4;
    const int sliderArea = (int) (2.5 * b);
    const int sliderWidth = (int) (0.92 * 3 * a);

    syncButton.setBounds (juce::Rectangle<int> (a, b).withCentre (getLocalBounds().getCentre()));

    auto above = getLocalBounds().withBottom (syncButton.getY());
    above.removeFromTop (4 * b);
    auto topRow = above.removeFromTop (2 * b).withSizeKeepingCentre (rowWidth, 2 * b);
    algorithmBox.setBounds (topRow.removeFromLeft (boxWidth));
    // Leaves the middle third of the row empty, so the two boxes stand above the outer boxes of
    // the bottom row.
    topRow.removeFromLeft (boxWidth);
    tempoBox.setBounds (topRow.removeFromLeft (boxWidth));
    tempoSlider.setBounds (above.removeFromBottom (sliderArea).withSizeKeepingCentre (sliderWidth, b));

    auto below = getLocalBounds().withTop (syncButton.getBottom());
    factorSlider.setBounds (below.removeFromTop (sliderArea).withSizeKeepingCentre (sliderWidth, b));
    auto bottomRow = below.removeFromTop (2 * b).withSizeKeepingCentre (rowWidth, 2 * b);
    for (auto* box : { &playModeBox, &factorBox, &snapModeBox })
        box->setBounds (bottomRow.removeFromLeft (boxWidth));
}
