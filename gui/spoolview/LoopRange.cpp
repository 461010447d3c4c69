#include "gui/spoolview/LoopRange.h"

#include "gui/look/Palette.h"
#include "gui/spoolview/geometry/SpoolviewGeometry.h"
#include "player/engine/VendrilEngine.h"

namespace
{
const char* const rangePaths[] = { "editLoop.nextBeginLoop", "editLoop.nextEndLoop", "editLoop.beginLoopFraction",
                                   "editLoop.endLoopFraction" };

// Begin and end closer than this (in radians) draw as the whole loop.
constexpr double sameAngle = 0.001;

/** The angles of a range from begin to end, clockwise; an end before the begin, or on it, goes
    once more around. */
std::pair<float, float> rangeAngles (double beginFraction, double endFraction)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double b = twoPi * beginFraction;
    double e = twoPi * endFraction;
    if (b > e || std::abs (b - e) < sameAngle)
        e += twoPi;
    return { (float) b, (float) e };
}
} // namespace

LoopRange::~LoopRange()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this, false);
}

void LoopRange::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    for (const char* path : rangePaths)
    {
        auto* parameter = engine.getDispatcher().getParameter (path);
        parameters.add (parameter);
        parameter->addListener (this, false);
        connector.addConnection (this, nullptr, parameter, this, false, nullptr);
    }
    repaint();
}

void LoopRange::paint (juce::Graphics& g)
{
    if (parameters.isEmpty())
        return;

    const auto value = [this] (int i) { return parameters.getObjectPointerUnchecked (i)->getValue()->getAsDouble(); };
    const auto bounds = getLocalBounds().toFloat();

    const auto [pendingBegin, pendingEnd] = rangeAngles (value (0), value (1));
    juce::Path pending;
    pending.addPieSegment (bounds, pendingBegin, pendingEnd, SpoolviewGeometry::ringInner);
    g.setColour (Palette::highlightColour.withAlpha (0.5f));
    g.fillPath (pending);

    // The wedge from the playing range's end round to its begin: empty for a loop over the whole
    // sample.
    const auto [playingBegin, playingEnd] = rangeAngles (value (2), value (3));
    juce::Path outside;
    outside.addPieSegment (bounds.withSizeKeepingCentre (bounds.getWidth() * SpoolviewGeometry::ringInner, bounds.getHeight() * SpoolviewGeometry::ringInner),
                           playingEnd, playingBegin + juce::MathConstants<float>::twoPi, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillPath (outside);
}

void LoopRange::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    repaint();
}
