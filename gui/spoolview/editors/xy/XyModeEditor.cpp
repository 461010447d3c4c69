/*
 * Shows up to two parameters as a point on a square pad and writes drags on the pad back to the
 * selected keys. connect fetches the parameters with their ranges and normalizers; y is looked up
 * only once x is found, so a y parameter implies an x parameter. Changes from outside reach the
 * cached values through parameterChanged, and painting works from those alone. A drag goes the
 * other way, from the pad position through writeX and writeY to the selection writer, between the
 * gestures opened on the press and closed on the release.
 */
#include "gui/spoolview/editors/xy/XyModeEditor.h"

#include "framework/api/AutomationHandle.h"
#include "framework/api/ParameterValue.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorGeometry.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/EditorValueTexts.h"
#include "player/engine/VendrilEngine.h"

namespace
{
// Frame and pad are shares of the editor's width: at 400 px the frame is 240 and the pad 220,
// which leaves 10 px between them on each side.
constexpr float frameOfWidth = 0.6f;
constexpr float padOfWidth = 0.55f;
/** The scales beside the pad are this thick, of the pad's side; the dashes 0.4 of that. */
constexpr float scaleOfPad = 0.015f;
constexpr float pointRingOfPad = 0.08f;
// The hole's share of the ring's diameter: a ring 20 px across has a hole of 12 px.
constexpr float ringHole = 0.6f;

// The side comes from the width alone, while the centre follows both dimensions.
juce::Rectangle<float> centredSquare (const juce::Component& component, float proportion)
{
    const float side = proportion * (float) component.getWidth();
    return juce::Rectangle<float> (side, side).withCentre (component.getLocalBounds().toFloat().getCentre());
}

void dashedLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float dash)
{
    const float pattern[] = { dash, dash };
    g.drawDashedLine ({ from, to }, pattern, 2, 1.0f);
}

// An empty path means that the axis has no parameter: the result is null and nothing is
// registered.
hrbControllableAPI::ParameterPtr listenTo (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine,
                                           const juce::String& path, hrbControllableAPI::ParameterChangeListener& listener,
                                           juce::Component& component)
{
    hrbControllableAPI::ParameterPtr parameter = path.isEmpty() ? nullptr : engine.getDispatcher().getParameter (path);

    if (parameter != nullptr)
    {
        parameter->addListener (&listener, false);
        connector.addConnection (&component, nullptr, parameter.get(), &listener, false, nullptr);
    }

    return parameter;
}
} // namespace

XyModeEditor::XyModeEditor (EditorOwner& editorOwner, Axis x, Axis y) : owner (editorOwner), xAxis (std::move (x)), yAxis (std::move (y))
{
    setVisible (false);
}

XyModeEditor::~XyModeEditor()
{
    // Mirrors the listeners added by listenTo; either parameter is null if connect did not find
    // it.
    for (auto* parameter : { xParameter.get(), yParameter.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);
}

void XyModeEditor::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    // Keeps a second call from registering the listeners twice.
    if (xParameter != nullptr)
        return;

    xParameter = listenTo (connector, engine, xAxis.path, *this, *this);

    if (xParameter == nullptr)
        return;

    xMinimum = xParameter->getMinimum()->getAsDouble();
    xMaximum = xParameter->getMaximum()->getAsDouble();
    xNormalizer = EditorNormalizers::make (xAxis.normalizer, *xParameter);
    // Decided once here; writeX does nothing when the normalizer cannot handle the parameter.
    xWritable = EditorNormalizers::canNormalize (*xNormalizer, *xParameter);
    xValue = xParameter->getValue()->getAsDouble();

    yParameter = listenTo (connector, engine, yAxis.path, *this, *this);

    if (yParameter != nullptr)
    {
        yMinimum = yParameter->getMinimum()->getAsDouble();
        yMaximum = yParameter->getMaximum()->getAsDouble();
        yNormalizer = EditorNormalizers::make (yAxis.normalizer, *yParameter);
        yWritable = EditorNormalizers::canNormalize (*yNormalizer, *yParameter);
        yValue = yParameter->getValue()->getAsDouble();
    }

    repaint();
}

void XyModeEditor::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr || (parameter != xParameter && parameter != yParameter))
        return;

    // Safe to read even when y has changed, because y exists only together with x. Both values are
    // compared with the cached ones, so a notification that changes neither causes no repaint.
    const double x = xParameter->getValue()->getAsDouble();
    const double y = yParameter != nullptr ? yParameter->getValue()->getAsDouble() : 0.0;

    if (x != xValue || y != yValue)
    {
        xValue = x;
        yValue = y;
        repaint();
    }
}

juce::Rectangle<float> XyModeEditor::getFrame() const
{
    return centredSquare (*this, frameOfWidth);
}

juce::Rectangle<float> XyModeEditor::getPad() const
{
    return centredSquare (*this, padOfWidth);
}

// Without a normalizer, as before connect, the point sits at 0.
float XyModeEditor::getNormalizedX() const
{
    return xNormalizer != nullptr ? xNormalizer->toNormalized (xValue, xMinimum, xMaximum) : 0.0f;
}

float XyModeEditor::getNormalizedY() const
{
    return yNormalizer != nullptr ? yNormalizer->toNormalized (yValue, yMinimum, yMaximum) : 0.0f;
}

juce::Colour XyModeEditor::getBarColour() const
{
    return Palette::highlightColour;
}

void XyModeEditor::getValueTexts (juce::String& xText, juce::String& yText) const
{
    xText = EditorValueTexts::percentOfNormalized (getNormalizedX());
    yText = yParameter != nullptr ? EditorValueTexts::percentOfNormalized (getNormalizedY()) : juce::String();
}

void XyModeEditor::fillRing (juce::Graphics& g, juce::Point<float> centre, float diameter, float inner)
{
    juce::Path ring;
    ring.addPieSegment (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 0.0f, juce::MathConstants<float>::twoPi, inner);
    g.fillPath (ring);
}

void XyModeEditor::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha (EditorGeometry::discAlpha));
    g.fillEllipse (EditorGeometry::disc (h));
    g.setColour (Palette::highlightColour);
    g.drawRect (getFrame(), 1.0f);
    const auto pad = getPad();
    paintPad (g, pad.getWidth(), pad.getX());
}

// Here e is the pad's side and o its offset, used both from the left and from the top, which fits
// only an editor as wide as it is high.
void XyModeEditor::paintPad (juce::Graphics& g, float e, float o)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float cx = getNormalizedX();
    const float cy = getNormalizedY();
    const float f = scaleOfPad * e;
    // Screen y grows downwards, so y is flipped. With e 220, o 90 and normalized values 0.5 and
    // 0.25, the point is at (200, 255).
    const juce::Point<float> point (o + cx * e, o + (1.0f - cy) * e);

    g.setColour (Palette::highlightColour.darker (0.8f));
    g.fillRect (o - f, o, f, e);
    // Starts f further left than the pad so that the two scales meet in the corner.
    g.fillRect (o - f, o + e, e + f, f);

    g.setColour (getBarColour());
    // The bar runs from the point's height down to the pad's bottom: with the values above it is
    // 55 px high, from 255 to 310.
    g.fillRect (o - f, point.y, f, cy * e);
    g.fillRect (o - f, o + e, f + cx * e, f);

    g.setColour (Palette::highlightBrightColour);
    // Spans the pad's lower left corner and the point. It is filled before the dashed lines and
    // the ring, which would otherwise be covered.
    g.fillRect (juce::Rectangle<float> ({ o, o + e }, point));

    g.setColour (getBarColour());
    dashedLine (g, { o, point.y }, point, 0.4f * f);
    dashedLine (g, point, { point.x, o + e }, 0.4f * f);
    fillRing (g, point, pointRingOfPad * e, ringHole);

    juce::String xText, yText;
    getValueTexts (xText, yText);
    const float th = font.getHeight();
    g.setFont (font);
    // The x text stands at the pad's bottom just right of the point's vertical line, the y text at
    // the pad's left edge just above the horizontal one.
    g.drawText (xText, juce::Rectangle<float> (point.x + 2.0f, o + e - th, e, th), juce::Justification::bottomLeft, false);
    g.drawText (yText, juce::Rectangle<float> (o + 2.0f, point.y - th, e, th), juce::Justification::bottomLeft, false);

    const float labelLeft = 0.05f * w;
    g.drawText (yAxis.label, juce::Rectangle<float> (labelLeft, h / 2.0f - th / 2.0f, getFrame().getX() - labelLeft, th),
                juce::Justification::centred, false);
    g.drawText (xAxis.label, juce::Rectangle<float> (0.3f * w, 0.84f * h, 0.4f * h, th), juce::Justification::centred, false);
}

void XyModeEditor::resized()
{
    font.setHeight ((float) getHeight() * EditorGeometry::fontHeightOfSide);
    repaint();
}

// Clicks outside the frame go to whatever lies behind, although the disc is drawn there.
bool XyModeEditor::hitTest (int x, int y)
{
    return getFrame().contains ((float) x, (float) y);
}

// Both axes open together because one drag can write both. endGestures walks the same parameters,
// so each begin gets its end.
void XyModeEditor::beginGestures()
{
    for (auto* parameter : { xParameter.get(), yParameter.get() })
        if (auto* handle = parameter != nullptr ? parameter->getAutomationHandle() : nullptr)
            handle->beginGesture();
}

void XyModeEditor::endGestures()
{
    for (auto* parameter : { xParameter.get(), yParameter.get() })
        if (auto* handle = parameter != nullptr ? parameter->getAutomationHandle() : nullptr)
            handle->endGesture();
}

void XyModeEditor::write (hrbControllableAPI::Parameter& parameter, const hrbControllableAPI::AutomationNormalizer& normalizer, double minimum,
                          double maximum, double normalized, double& stored)
{
    // This sets xValue or yValue through the reference before the parameter changes. If the
    // parameter takes the value as it is, parameterChanged finds no difference, and the repaint is
    // left to the caller.
    stored = normalizer.fromNormalized ((float) normalized, minimum, maximum);
    owner.getSelectionWriter().setDoubleOnSelection (parameter, stored);
}

void XyModeEditor::writeX (double normalized)
{
    if (xWritable)
        write (*xParameter, *xNormalizer, xMinimum, xMaximum, normalized, xValue);
}

void XyModeEditor::writeY (double normalized)
{
    if (yWritable)
        write (*yParameter, *yNormalizer, yMinimum, yMaximum, normalized, yValue);
}

void XyModeEditor::mouseDown (const juce::MouseEvent&)
{
    beginGestures();
}

// Only a drag moves the point; a press without one opens and closes the gestures and writes
// nothing.
void XyModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto pad = getPad();
    const auto position = EditorGeometry::padPosition (event.position, pad.getPosition(), pad.getWidth());
    writeX (position.x);
    writeY (position.y);
    repaint();
}

void XyModeEditor::mouseUp (const juce::MouseEvent&)
{
    endGestures();
}
