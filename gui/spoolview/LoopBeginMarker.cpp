/*
 * Draws one triangular flag on the loop ring, for the pending begin or the pending end as the
 * constructor's argument says, and tells where a pointer can take hold of it. Nothing is drawn
 * until connect has bound a parameter; from then on a change of it leads to a repaint, which reads
 * the value afresh.
 */
#include "gui/spoolview/LoopBeginMarker.h"

#include "gui/look/Palette.h"
#include "gui/spoolview/geometry/SpoolviewGeometry.h"
#include "player/engine/VendrilEngine.h"

namespace
{
// The flag's tip, and the handle halfway between its radial edge and its tip, lie at this
// proportion of the ring's radius.
constexpr float tipRadius = 0.96f;
} // namespace

LoopBeginMarker::LoopBeginMarker (bool isBeginMarker) : isBegin (isBeginMarker)
{
}

LoopBeginMarker::~LoopBeginMarker()
{
    // Only connect sets bound, so a marker that was never connected has no listener to take off.
    if (bound != nullptr)
        bound->removeListener (this, false);
}

void LoopBeginMarker::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    auto& dispatcher = engine.getDispatcher();
    // Both ends are kept whichever one is bound, because paint compares them for the black cut.
    begin = dispatcher.getParameter ("editLoop.nextBeginLoop");
    end = dispatcher.getParameter ("editLoop.nextEndLoop");
    bound = isBegin ? begin : end;
    bound->addListener (this, false);
    connector.addConnection (this, nullptr, bound.get(), this, false, nullptr);
    repaint();
}

juce::Point<float> LoopBeginMarker::getHandlePoint() const
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    if (bound == nullptr)
        return centre;

    const float r = (float) getWidth() / 2.0f;
    // A fraction of a turn becomes an angle clockwise from 12 o'clock: 0.25 lies at 3 o'clock.
    float angle = juce::MathConstants<float>::twoPi * (float) bound->getValue()->getAsDouble();
    // With the half flagAngle added below, the end's handle lies at its edge - 0.0475, the begin's
    // at its edge + 0.0475.
    if (! isBegin)
        angle -= flagAngle;
    return centre.getPointOnCircumference (tipRadius * r, angle + flagAngle / 2.0f);
}

void LoopBeginMarker::paint (juce::Graphics& g)
{
    if (bound == nullptr)
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    const float r = (float) getWidth() / 2.0f;
    const float edge = juce::MathConstants<float>::twoPi * (float) bound->getValue()->getAsDouble();
    const float tip = isBegin ? edge + flagAngle : edge - flagAngle;

    juce::Path flag;
    flag.addTriangle (centre.getPointOnCircumference (r, edge), centre.getPointOnCircumference (SpoolviewGeometry::ringInner * r, edge),
                      centre.getPointOnCircumference (tipRadius * r, tip));
    g.setColour (Palette::highlightColour);
    g.fillPath (flag);

    // A loop over the whole sample has its begin and end on one spot: a black cut marks it.
    const double span = std::abs (begin->getValue()->getAsDouble() - end->getValue()->getAsDouble());
    if (isBegin && (span == 0.0 || span == 1.0))
    {
        g.setColour (juce::Colours::black);
        g.drawLine ({ centre.getPointOnCircumference (r, edge), centre.getPointOnCircumference (SpoolviewGeometry::ringInner * r, edge) }, 2.0f);
    }
}

void LoopBeginMarker::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    repaint();
}
