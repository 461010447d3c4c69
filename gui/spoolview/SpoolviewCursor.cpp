/*
 * Turns the play position into a rotated line and repaints as little as the move allows. Timer
 * ticks, parameter callbacks and resizes all lead to the same update, which stops early while the
 * angle is unchanged. Painting then uses the line that update stored.
 */
#include "gui/spoolview/SpoolviewCursor.h"

#include "gui/look/Palette.h"
#include "gui/spoolview/SpoolviewComponent.h"
#include "player/engine/VendrilEngine.h"

namespace
{
// The wedge repainted around the line reaches this far back (radians): wide enough for the
// trail (5 × 0.01) behind the line.
constexpr float regionWidth = 0.05f;
// Line widths stick out of the wedge by half their width.
constexpr int regionMargin = 2;
} // namespace

SpoolviewCursor::~SpoolviewCursor()
{
    stopTimer();
    if (currentTime != nullptr)
        currentTime->removeListener (this, false);
}

void SpoolviewCursor::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    currentTime = engine.getDispatcher().getParameter ("editLoop.currentTime");
    currentTime->addListener (this, false);
    connector.addConnection (this, nullptr, currentTime.get(), this, false, nullptr);
    owner = findParentComponentOfClass<SpoolviewComponent>();
    startTimer (timerIntervalMs);
    playing = engine.getDispatcher().getParameter ("editLoop.playing");
}

void SpoolviewCursor::update()
{
    if (! isVisible() || currentTime == nullptr)
        return;

    // One pass of the loop is a full turn clockwise from the top: position 0.25 gives about 1.57
    // radians, so the line points right.
    const float angle = juce::MathConstants<float>::twoPi * (float) currentTime->getValue()->getAsDouble();
    if (angle == lastAngle)
        return;
    lastAngle = angle;

    const auto bounds = getLocalBounds().toFloat();
    const auto rotation = juce::AffineTransform::rotation (angle, bounds.getCentreX(), bounds.getCentreY());
    cursorLine = { bounds.getCentre(), { bounds.getCentreX(), bounds.getY() } };
    cursorLine.applyTransform (rotation);

    region.clear();
    // The pie ends at the line and opens anticlockwise, so once rotated it covers the trail behind
    // the line.
    region.addPieSegment (bounds, -regionWidth, 0.0f, 0.0f);
    region.applyTransform (rotation);

    if (owner != nullptr && owner->isFullRepaintPending())
    {
        lastRepaintArea = getLocalArea (owner, owner->getLocalBounds());
        owner->repaint();
    }
    else
    {
        lastRepaintArea = previousRegion.getBounds().getUnion (region.getBounds()).getSmallestIntegerContainer().expanded (regionMargin);
        repaint (lastRepaintArea);
    }
}

void SpoolviewCursor::paint (juce::Graphics& g)
{
    if (playing != nullptr && playing->getValue()->getAsBool())
    {
        const auto centre = getLocalBounds().toFloat().getCentre();
        for (int i = 0; i < trailLength; ++i)
        {
            const auto rotation = juce::AffineTransform::rotation (-trailStep * (float) (i + 1), centre.x, centre.y);
            auto line = cursorLine;
            line.applyTransform (rotation);
            // Alpha falls from 1.0 beside the line to 0.2 at the fifth.
            g.setColour (Palette::highlightColour.withAlpha ((float) (trailLength - i) / (float) trailLength));
            g.drawLine (line, 2.2f);
        }
    }

    g.setColour (juce::Colours::white);
    g.drawLine (cursorLine, 2.0f);
    // Recorded here and not in update, so that when several moves pass before a paint, the next
    // union still covers the wedge that is on screen.
    previousRegion = region;
}

void SpoolviewCursor::resized()
{
    // No position from 0 up gives a negative angle, so update rebuilds the line and wedge for the
    // new bounds.
    lastAngle = -1.0f;
    update();
}

void SpoolviewCursor::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    update();
}
