/*
 * Keeps a thumb proportion and a parameter value in step, in both directions. Pointer input
 * becomes a proportion in proportionAt, goes through setProportion, and is turned into a value by
 * whichever modifier the rastered flag selects. Changes from the parameter come back through
 * parameterChanged, which moves the thumb without writing, so the two directions cannot feed each
 * other endlessly. Call setParameter before setRastered, which reads the parameter's current
 * value.
 */
#include "gui/spoolview/editors/time/ContinuousIncrementalSlider.h"

#include "gui/look/Palette.h"

#include "framework/api/AutomationHandle.h"
#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"

#include <cmath>

namespace
{
/** Line widths of the track and the centre mark, and the thumb ring's hole, of its diameter. */
constexpr float lineThickness = 1.5f;
constexpr float thumbHoleProportion = 0.6f;
/** The centre mark keeps this far from the top and bottom edges. */
constexpr float centreMarkInset = 3.0f;

// The radius of the thumb ring, leaving 2 px above and below it; painting and pointer mapping
// share it so that the ring's centre lands under the pointer.
float thumbHalfWidth (float height)
{
    return height / 2.0f - 2.0f;
}
} // namespace

ContinuousIncrementalSlider::~ContinuousIncrementalSlider()
{
    // Ends the registration made in setParameter, so the parameter keeps no pointer to a destroyed
    // slider.
    if (parameter != nullptr)
        parameter->removeListener (this, false);
}

void ContinuousIncrementalSlider::setParameter (hrbControllableAPI::Parameter* newParameter)
{
    // The old registration has to go before the pointer is replaced, as the old parameter can't be
    // reached afterwards.
    if (parameter != nullptr)
        parameter->removeListener (this, false);
    parameter = newParameter;
    if (parameter == nullptr)
        return;

    // The default becomes the linear centre. The thumb itself stays where it was until
    // setRastered, setProportion or a parameter change moves it.
    linearModifier = { (float) parameter->getMinimum()->getAsDouble(), (float) parameter->getMaximum()->getAsDouble(),
                       (float) parameter->getDefaultValue()->getAsDouble() };
    // Emptied first so that a parameter without choices doesn't inherit the previous one's grid.
    rasteredModifier.choices.clearQuick();
    if (const auto* choices = parameter->getChoices())
        for (int i = 0; i < choices->size(); ++i)
            rasteredModifier.choices.add (choices->get (i)->getAsDouble());
    parameter->addListener (this, false);
}

void ContinuousIncrementalSlider::setRastered (bool shouldBeRastered)
{
    jassert (parameter != nullptr);
    rastered = shouldBeRastered;
    // Measured with the new mode already set. With choices 0.5, 1 and 2, a value of 1.4 is nearest
    // to 1, so the thumb goes to 0.5 and 1 is written back.
    const float current = proportionOf ((float) parameter->getValue()->getAsDouble());
    if (std::abs (current - proportion) >= proportionThreshold)
    {
        proportion = current;
        writeValue (valueAt (proportion));
        sendChangeMessage();
    }
    repaint();
}

void ContinuousIncrementalSlider::setProportion (float newProportion, bool notify)
{
    if (std::abs (newProportion - proportion) < proportionThreshold)
        return;
    // Stored before the write, so the callback for a continuous value finds the thumb already in
    // place. On the grid this is the raw pointer position, and a callback from a changed value
    // moves the thumb onto the step.
    proportion = newProportion;
    if (notify)
    {
        writeValue (valueAt (proportion));
        sendChangeMessage();
    }
    repaint();
}

float ContinuousIncrementalSlider::getModifiedValue() const
{
    return valueAt (proportion);
}

void ContinuousIncrementalSlider::addListener (SliderListener* listener)
{
    // A listener held twice would be told twice at the end of one gesture.
    listeners.addIfNotAlreadyThere (listener);
}

float ContinuousIncrementalSlider::proportionAt (float x, float width, float height)
{
    const float e = thumbHalfWidth (height);
    // For a 100 by 20 slider e is 8 and the track is 84 px long: x = 50 gives 42 / 84 = 0.5, and x
    // = 3 is clamped to 8 and gives 0. The width must exceed 2e, or the track has no length.
    return (juce::jlimit (e, width - e, x) - e) / (width - 2.0f * e);
}

void ContinuousIncrementalSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float e = thumbHalfWidth (h);
    g.setColour (Palette::highlightColour);
    g.drawLine (w / 2.0f, centreMarkInset, w / 2.0f, h - centreMarkInset, lineThickness);
    g.drawLine (e, h / 2.0f, w - e, h / 2.0f, lineThickness);

    juce::Path thumb;
    // The left edge is (w − 2e) × proportion, which puts the centre at e plus that, the inverse of
    // proportionAt.
    thumb.addPieSegment ((w - 2.0f * e) * proportion, h / 2.0f - e, 2.0f * e, 2.0f * e, 0.0f, juce::MathConstants<float>::twoPi,
                         thumbHoleProportion);
    g.fillPath (thumb);
}

void ContinuousIncrementalSlider::mouseDown (const juce::MouseEvent& event)
{
    setProportion (proportionAt (event.position.x, (float) getWidth(), (float) getHeight()), true);
    if (auto* handle = automationHandle())
        handle->beginGesture();
}

void ContinuousIncrementalSlider::mouseDrag (const juce::MouseEvent& event)
{
    setProportion (proportionAt (event.position.x, (float) getWidth(), (float) getHeight()), true);
}

void ContinuousIncrementalSlider::mouseUp (const juce::MouseEvent&)
{
    if (auto* handle = automationHandle())
        handle->endGesture();
    // Listeners are told after the host gesture has ended; entries whose listener has been deleted
    // read as null and are skipped.
    for (const auto& listener : listeners)
        if (listener != nullptr)
            listener->sliderValueChanged (*this);
}

void ContinuousIncrementalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    setProportion (SliderModifiers::centreProportion, true);
}

void ContinuousIncrementalSlider::parameterChanged (hrbControllableAPI::ParameterPtr changed)
{
    const float current = proportionOf ((float) changed->getValue()->getAsDouble());
    if (std::abs (current - proportion) >= proportionThreshold)
        proportion = current;
    repaint();
}

float ContinuousIncrementalSlider::proportionOf (float value) const
{
    return rastered ? rasteredModifier.toProportion (value) : linearModifier.toProportion (value);
}

float ContinuousIncrementalSlider::valueAt (float at) const
{
    return rastered ? rasteredModifier.fromProportion (at) : linearModifier.fromProportion (at);
}

void ContinuousIncrementalSlider::writeValue (float value)
{
    if (parameter == nullptr)
        return;
    // A value that changes tells the parameter's listeners itself.
    parameter->getValue()->setFromDouble (value);
}

hrbControllableAPI::AutomationHandle* ContinuousIncrementalSlider::automationHandle() const
{
    return parameter != nullptr ? parameter->getAutomationHandle() : nullptr;
}
