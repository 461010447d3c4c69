/*
 * Edits formant and pitch on the pad and fine pitch on a strip beside it, and resets the engine
 * mode through a hidden box's parameter. The base class looks after the two main axes; the code
 * here adds three listened parameters and routes each change to the smallest repaint that shows
 * it. A press decides whether the drag belongs to the strip or the pad, and fineMode holds that
 * choice until the release. Strip values pass through fineNormalizer, which stays null when the
 * fine pitch cannot be mapped.
 */
#include "gui/spoolview/editors/xy/XyModeEditorPitchFormant.h"

#include "framework/api/ParameterValue.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorGeometry.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/EditorValueTexts.h"
#include "gui/spoolview/editors/PreparationColour.h"
#include "player/engine/VendrilEngine.h"

namespace
{
/** The fine handle's size, of the pad's side. */
constexpr float fineHandleOfPad = 0.05f;
/** The fine value's text is this wide, of the pad's side; its repaint area widens the strip by it. */
constexpr float fineTextOfPad = 0.2f;
} // namespace

XyModeEditorPitchFormant::XyModeEditorPitchFormant (EditorOwner& editorOwner)
    : XyModeEditor (editorOwner, { "Formant", "editLoop.formantFactor.xyMode", { NormalizerChoice::Kind::logarithmic, 0.03f } },
                    { "Pitch", "editLoop.pitchSemitones.xyMode", { NormalizerChoice::Kind::choice, 0.0f } })
{
    engineModeBox.setLookAndFeel (&popupLook);
    addChildComponent (engineModeBox);
}

XyModeEditorPitchFormant::~XyModeEditorPitchFormant()
{
    // The listener object is destroyed before the box, so it is detached while both still exist.
    engineModeBox.removeListener (engineModeListener.get());
    engineModeBox.setLookAndFeel (nullptr);

    // This editor registered itself on these parameters in connect, and they may outlive it. All
    // three are null if connect was never called.
    for (auto* parameter : { adjusting.get(), rendering.get(), fine.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);
}

void XyModeEditorPitchFormant::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    // Taken before the base call, which sets xParameter. It keeps a second connect from
    // registering the listeners twice.
    const bool first = xParameter == nullptr;
    XyModeEditor::connect (connector, engine);

    if (! first)
        return;

    auto& dispatcher = engine.getDispatcher();
    adjusting = dispatcher.getParameter ("editLoop.adjusting");
    rendering = dispatcher.getParameter ("editLoop.rendering");
    fine = dispatcher.getParameter ("editLoop.pitchSemitones.fine");

    for (auto* parameter : { adjusting.get(), rendering.get(), fine.get() })
    {
        if (parameter == nullptr)
            continue;

        parameter->addListener (this, false);
        connector.addConnection (this, nullptr, parameter, this, false, nullptr);
    }

    if (fine != nullptr)
    {
        // The range is read once here; both drawing and dragging convert with these stored limits.
        fineMinimum = fine->getMinimum()->getAsDouble();
        fineMaximum = fine->getMaximum()->getAsDouble();
        auto normalizer = EditorNormalizers::make ({ NormalizerChoice::Kind::linear, 0.03f }, *fine);

        // A fine pitch the strip cannot map is shown as it is and never written.
        if (EditorNormalizers::canNormalize (*normalizer, *fine))
            fineNormalizer = std::move (normalizer);
    }

    engineMode = dispatcher.getParameter ("editLoop.kelvaneProcMode");
    engineModeListener = MultiSelectionComboBoxListener::bind (connector, engineModeBox, engineMode.get(), owner, true);
}

void XyModeEditorPitchFormant::resetExtras()
{
    const auto& writer = owner.getSelectionWriter();

    // The fine pitch is written as a number in one call, while the mode is first copied into the
    // edit loop's value and then passed on to the selected keys.
    if (fine != nullptr)
        writer.setDoubleOnSelection (*fine, fine->getDefaultValue()->getAsDouble());

    if (engineMode != nullptr)
    {
        engineMode->getValue()->copyFrom (*engineMode->getDefaultValue());
        writer.applyToSelectedKeys (*engineMode);
    }
}

void XyModeEditorPitchFormant::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == fine)
    {
        const auto pad = getPad();
        // Only the strip and its text are redrawn. On a pad 200 wide the area grows by 40 to the
        // right, and rounding outwards keeps partly covered pixels in it.
        repaint (getFineStrip().withWidth (getFineStrip().getWidth() + fineTextOfPad * pad.getWidth()).getSmallestIntegerContainer());
    }
    else if (parameter == adjusting || parameter == rendering)
    {
        // These two flags change the colour of the rings on pad and strip alike, so the whole
        // editor is redrawn, and only while it is showing.
        if (isVisible())
            repaint();
    }
    else
    {
        XyModeEditor::parameterChanged (parameter);
    }
}

juce::Rectangle<float> XyModeEditorPitchFormant::getFineStrip() const
{
    const auto pad = getPad();
    return EditorGeometry::fineStrip (pad.getX(), pad.getWidth());
}

float XyModeEditorPitchFormant::getNormalizedFine() const
{
    // The normalizer exists only if fine does, so this one test covers both. Without it the handle
    // rests at the strip's lower end.
    return fineNormalizer != nullptr ? fineNormalizer->toNormalized (fine->getValue()->getAsDouble(), fineMinimum, fineMaximum) : 0.0f;
}

juce::Colour XyModeEditorPitchFormant::getBarColour() const
{
    return preparationColour (adjusting, rendering, isMouseButtonDown());
}

void XyModeEditorPitchFormant::getValueTexts (juce::String& xText, juce::String& yText) const
{
    xText = EditorValueTexts::percentOfValue (getXValue());
    yText = EditorValueTexts::semitones (getYValue());
}

void XyModeEditorPitchFormant::paintPad (juce::Graphics& g, float e, float o)
{
    XyModeEditor::paintPad (g, e, o);

    const float s = fineHandleOfPad * e;
    const float x = o + 1.1f * e;
    g.setColour (Palette::highlightColour.darker (1.0f));
    g.drawLine (x, o + 0.1f * e, x, o + 0.9f * e, 1.0f);

    // Screen y grows downwards, so a larger value is subtracted. With side 200 and origin 0 the
    // handle runs from 180 at 0 through 100 at 0.5 to 20 at 1.
    const float handleY = o + 0.9f * e - 0.8f * e * getNormalizedFine();
    g.setColour (getBarColour());
    fillRing (g, { x, handleY }, s, 0.6f);

    if (fine == nullptr)
        return;

    g.setFont (juce::Font (s));
    // The text follows the handle's height; one too wide for its box is squeezed to as little as
    // 70 percent of its width before it is shortened.
    g.drawFittedText (EditorValueTexts::finePitch (fine->getValue()->getAsDouble()),
                      juce::Rectangle<float> (getFineStrip().getX() + 1.2f * s, handleY - 0.45f * s, fineTextOfPad * e, s).toNearestInt(),
                      juce::Justification::left, 1, 0.7f);
}

void XyModeEditorPitchFormant::resized()
{
    XyModeEditor::resized();
    engineModeBox.setBounds (getWidth() / 2 - getWidth() / 8, getHeight() / 8, getWidth() / 4, getHeight() / 18);
}

bool XyModeEditorPitchFormant::hitTest (int x, int y)
{
    // The strip lies to the right of the pad, so it has to be accepted here for its presses to
    // reach mouseDown.
    return XyModeEditor::hitTest (x, y) || getFineStrip().contains ((float) x, (float) y) || engineModeBox.getBounds().contains (x, y);
}

void XyModeEditorPitchFormant::mouseDown (const juce::MouseEvent& event)
{
    // Decided once per press: a pointer that slides from the strip onto the pad goes on setting
    // the fine pitch, and one that starts on the pad never changes it.
    fineMode = getFineStrip().contains (event.position);
    XyModeEditor::mouseDown (event);
}

void XyModeEditorPitchFormant::mouseDrag (const juce::MouseEvent& event)
{
    if (! fineMode)
    {
        XyModeEditor::mouseDrag (event);
        return;
    }

    // Also guards the dereference of fine below, since a normalizer is made only for an existing
    // parameter.
    if (fineNormalizer == nullptr)
        return;

    // Only the pointer's height counts, so moving sideways off the strip does not disturb the
    // value.
    const double n = EditorGeometry::fineValueAt (event.position.y, getFineStrip(), getPad().getWidth());
    owner.getSelectionWriter().setDoubleOnSelection (*fine, fineNormalizer->fromNormalized ((float) n, fineMinimum, fineMaximum));
}

void XyModeEditorPitchFormant::mouseUp (const juce::MouseEvent& event)
{
    fineMode = false;
    XyModeEditor::mouseUp (event);
    // Comes after the base has ended the host gestures, and on every release, whether or not a
    // value changed.
    owner.getSelectionWriter().markAdjusting();
}
