/*
 * Draws a list of values as pie wedges and edits them with the mouse. The connect call fetches the
 * parameters, builds the normalizer and fills a cache of normalized values; later notifications
 * refresh it. Painting takes the wedge lengths from the cache, while hovering and dragging read
 * the list entries themselves. A press decides between pulling one wedge and painting across
 * several, each drag step writes to the edit loop's list, and the release takes a last step before
 * handing the parameters to the selection writer. The cache's size serves as the slice count, and
 * a current slice of -1 means that no drag is active.
 */
#include "gui/spoolview/editors/slice/SliceModeEditor.h"

#include "framework/api/ParameterValueList.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorGeometry.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/EditorValueTexts.h"
#include "player/engine/VendrilEngine.h"

namespace
{
/** Wedges inside the loop range stand out against those outside it. */
constexpr float insideAlpha = 0.5f;
constexpr float outsideAlpha = 0.15f;

/** The bubble's text sits this far inside its rounded box, which ends this far above the anchor. */
constexpr float bubblePadding = 3.0f;
constexpr float bubbleLift = 5.0f;

/** A wedge of the pie between two angles (clockwise from 12 o'clock) and two radii. */
juce::Path wedge (juce::Point<float> centre, float outer, float inner, float from, float to)
{
    juce::Path path;
    // JUCE takes the inner radius as a proportion of the outer one. The test avoids dividing zero
    // by zero for the fill of a slice whose value is 0.
    path.addPieSegment (centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer, from, to, outer > 0.0f ? inner / outer : 0.0f);
    return path;
}
} // namespace

SliceModeEditor::SliceModeEditor (EditorOwner& editorOwner, const juce::String& parameterPath) : owner (editorOwner), path (parameterPath)
{
    setVisible (false);
}

SliceModeEditor::~SliceModeEditor()
{
    if (slices != nullptr)
        slices->removeListener (this, false);
}

void SliceModeEditor::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    if (slices != nullptr)
        return;

    auto& dispatcher = engine.getDispatcher();
    slices = dispatcher.getParameter (path + ".slices");

    if (slices == nullptr)
        return;

    slices->addListener (this, false);
    connector.addConnection (this, nullptr, slices.get(), this, false, nullptr);
    minimum = slices->getMinimum()->getAsDouble();
    maximum = slices->getMaximum()->getAsDouble();
    snapTimes = dispatcher.getParameter (path + ".snapTimes");
    snapMode = dispatcher.getParameter (path + ".snapMode");
    // The choice comes from a virtual method, so the normalizer is built here: a call from the
    // constructor would not reach a subclass's override.
    normalizer = EditorNormalizers::make (getNormalizerChoice(), *slices);
    // Both companion parameters are required because mouseUp dereferences them; mouseDown starts
    // no drag unless this flag is set.
    writable = snapTimes != nullptr && snapMode != nullptr && EditorNormalizers::canNormalize (*normalizer, *slices);
    // Fills the cache from the list as it stands now, without waiting for its first change.
    parameterChanged (slices);
}

NormalizerChoice SliceModeEditor::getNormalizerChoice() const
{
    return { NormalizerChoice::Kind::linear, 0.0f };
}

juce::Colour SliceModeEditor::getBarColour() const
{
    return Palette::highlightColour;
}

juce::String SliceModeEditor::getValueText (const hrbControllableAPI::ParameterValue& entry) const
{
    return EditorValueTexts::percentOfNormalized (toNormalized (entry));
}

float SliceModeEditor::toNormalized (const hrbControllableAPI::ParameterValue& entry) const
{
    return normalizer->toNormalized (entry.getAsDouble(), minimum, maximum);
}

float SliceModeEditor::getDisplayedValue (int position) const
{
    // With 8 slices mirrored, position 0 shows entry 7 and position 7 entry 0. The same formula
    // stands in getSliceEntry, and the two must agree or a drag would edit a different wedge from
    // the one drawn.
    return cache[isMirrored() ? sliceCount() - position - 1 : position];
}

hrbControllableAPI::ParameterValuePtr SliceModeEditor::getSliceEntry (int position) const
{
    const auto* list = slices->getValueList();
    return list != nullptr ? list->get (isMirrored() ? sliceCount() - position - 1 : position) : nullptr;
}

void SliceModeEditor::setSliceValue (int position, double value)
{
    auto entry = getSliceEntry (position);

    // An equal value is not written again, so a pointer resting during a drag does not trigger
    // sliceValueChanged.
    if (entry == nullptr || entry->getAsDouble() == value)
        return;

    entry->setFromDouble (value);
    sliceValueChanged();
}

bool SliceModeEditor::refreshCache()
{
    const auto* list = slices->getValueList();
    const int n = list != nullptr ? list->size() : 0;
    // The sizes are compared first, which keeps the indexing in the loop below within the cache.
    // Exact float comparison is enough, as an unchanged entry goes through the same conversion
    // again.
    bool same = n == cache.size();

    for (int i = 0; same && i < n; ++i)
        same = cache[i] == toNormalized (*list->get (i));

    if (same)
        return false;

    cache.clearQuick();
    for (int i = 0; i < n; ++i)
        cache.add (toNormalized (*list->get (i)));
    return true;
}

bool SliceModeEditor::holdsOnlyDefaults() const
{
    const auto* list = slices != nullptr ? slices->getValueList() : nullptr;
    if (list == nullptr)
        return true;

    // Host values are compared exactly, not their normalized forms; null entries are passed over.
    const double standard = slices->getDefaultValue()->getAsDouble();
    for (int i = 0; i < list->size(); ++i)
        if (const auto entry = list->get (i); entry != nullptr && entry->getAsDouble() != standard)
            return false;
    return true;
}

void SliceModeEditor::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    // Notifications that leave all the normalized values as they were cause no repaint.
    if (slices != nullptr && refreshCache())
        repaint();
}

bool SliceModeEditor::hitTest (int x, int y)
{
    // Mouse events in the corners outside the pie are not taken by this component and can reach
    // what lies behind it.
    return EditorGeometry::insidePie (juce::Point<int> (x, y).toFloat(), getWidth());
}

void SliceModeEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha (EditorGeometry::discAlpha));
    g.fillEllipse (EditorGeometry::disc (h));

    const int n = sliceCount();
    const auto range = owner.getCurrentLoopRange();
    // These flags are indexed by pie position, like the angles below; only the values are
    // mirrored.
    const auto inside = EditorGeometry::slicesInsideRange (n, range.x, range.y);
    const juce::Point<float> centre (w / 2.0f, w / 2.0f);
    const auto L = (float) EditorGeometry::valueRadius (w);
    const auto ring = (float) EditorGeometry::valueRingProportion * L;

    for (int i = 0; i < n; ++i)
    {
        // With 4 slices, slice 1 runs from a quarter turn to a half turn. An empty list never
        // enters the loop, so n is not zero here.
        const float a0 = juce::MathConstants<float>::twoPi * (float) i / (float) n;
        const float a1 = juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) n;
        // Screen y grows downwards, hence the minus before the cosine below: a middle angle of 0
        // moves the wedge up.
        const float mid = (a0 + a1) / 2.0f;
        // The exploded pie: each wedge moves out along its own middle.
        const auto moved = centre + juce::Point<float> (std::sin (mid), -std::cos (mid)) * ((float) EditorGeometry::sliceGapProportion * L);

        if (! g.clipRegionIntersects (wedge (moved, L, 0.0f, a0, a1).getBounds().getSmallestIntegerContainer()))
            continue;

        // The ring lies beyond the value, so a slice at 0 still shows one. At a width of 200, L is
        // 80 and the ring 4 thick: a value of 0.5 fills up to 40 and its ring covers 40 to 44.
        const float y = getDisplayedValue (i) * L;
        g.setColour (Palette::highlightColour.withAlpha (inside[i] ? insideAlpha : outsideAlpha));
        g.fillPath (wedge (moved, y, 0.0f, a0, a1));
        g.setColour (getBarColour());
        g.fillPath (wedge (moved, y + ring, y, a0, a1));
    }

    if (valueText.isEmpty())
        return;

    const float tw = (float) font.getStringWidth (valueText);
    const float th = font.getHeight();
    // The box starts at the anchor's x and ends 5 above its y: with a text height of 10 and an
    // anchor at y 100 it spans 79 to 95.
    const juce::Rectangle<float> bubble ((float) textAnchor.x, (float) textAnchor.y - bubbleLift - th - 2.0f * bubblePadding,
                                         tw + 2.0f * bubblePadding, th + 2.0f * bubblePadding);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (bubble, 4.0f);
    g.setColour (Palette::highlightColour);
    g.drawRoundedRectangle (bubble, 4.0f, 1.1f);
    g.setFont (font);
    g.drawText (valueText, bubble.reduced (bubblePadding), juce::Justification::topLeft, false);
}

void SliceModeEditor::resized()
{
    // A height of 300 gives a font height of 10.
    font.setHeight ((float) getHeight() * EditorGeometry::fontHeightOfSide);
    repaint();
}

void SliceModeEditor::showText (const juce::String& text, juce::Point<float> anchor)
{
    valueText = text;
    textAnchor = anchor.roundToInt();
    repaint();
}

void SliceModeEditor::clearText()
{
    if (valueText.isEmpty())
        return;

    valueText.clear();
    repaint();
}

void SliceModeEditor::mouseMove (const juce::MouseEvent& event)
{
    // Writability is not asked for here, so values can be read by hovering even where they cannot
    // be edited.
    const int i = EditorGeometry::sliceAt (event.position, getWidth(), sliceCount());
    const auto entry = i >= 0 ? getSliceEntry (i) : nullptr;

    if (entry != nullptr && EditorGeometry::nearWedgeEnd (EditorGeometry::normalizedAt (event.position, getWidth()), toNormalized (*entry)))
        showText (getValueText (*entry), event.position);
    else
        clearText();
}

void SliceModeEditor::mouseExit (const juce::MouseEvent&)
{
    clearText();
}

void SliceModeEditor::mouseDown (const juce::MouseEvent& event)
{
    const int i = EditorGeometry::sliceAt (event.position, getWidth(), sliceCount());
    const auto entry = i >= 0 && writable ? getSliceEntry (i) : nullptr;

    // Without slices (or without a mappable parameter) there is nothing to grab or paint.
    if (entry == nullptr)
        return;

    // Pulling or painting is decided once, at the press, and holds until the release. The slice
    // and the grab point must be set before the first step, which reads them.
    grabbed = EditorGeometry::nearWedgeEnd (EditorGeometry::normalizedAt (event.position, getWidth()), toNormalized (*entry));
    currentSlice = i;
    grabPoint = event.position;
    // A press without any movement already counts as an edit: away from the wedge's end, it sets
    // the slice to the pointer's distance.
    dragStep (event.position);
}

void SliceModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (currentSlice >= 0)
        dragStep (event.position);
}

void SliceModeEditor::dragStep (juce::Point<float> pointer)
{
    const int n = sliceCount();
    const double w = getWidth();
    juce::Point<float> anchor = pointer;

    if (grabbed)
    {
        // The slice stays the grabbed one even when the pointer crosses its neighbours. The value
        // and the bubble both follow the projected point, so sideways movement does not lift the
        // bubble off the ray.
        anchor = EditorGeometry::projectOntoRay (pointer, grabPoint, w);
        setSliceValue (currentSlice, normalizer->fromNormalized ((float) EditorGeometry::normalizedAt (anchor, w), minimum, maximum));
    }
    else
    {
        const int s = EditorGeometry::sliceAt (pointer, w, n);

        // The list can become empty during a drag; the step then writes nothing.
        if (s < 0)
            return;

        // The list can also shrink below the current slice. The start value is then 0 but goes
        // unused, as paintRamp writes only the pointer's slice in that case.
        const auto previous = currentSlice < n ? getSliceEntry (currentSlice) : nullptr;
        const double u = previous != nullptr ? toNormalized (*previous) : 0.0;

        // Slices that a fast pointer skipped are filled in: going from slice 1 at 0.2 to slice 3
        // at 0.6, slice 2 receives 0.4 and slice 3 receives 0.6, each then converted to a host
        // value.
        for (const auto& write : EditorGeometry::paintRamp (currentSlice, u, s, EditorGeometry::normalizedAt (pointer, w), n))
            setSliceValue (write.slice, normalizer->fromNormalized ((float) write.normalized, minimum, maximum));

        // The next step starts its ramp from this slice.
        currentSlice = s;
    }

    // The entry is read again so that the bubble shows the stored value, which can differ from the
    // pointer's where the normalizer snaps.
    if (const auto entry = currentSlice < n ? getSliceEntry (currentSlice) : nullptr)
        showText (getValueText (*entry), anchor);
    else
        repaint();
}

void SliceModeEditor::mouseUp (const juce::MouseEvent& event)
{
    // Still -1 when the press took no slice. Past this point the press found the editor writable,
    // so the three parameters dereferenced below are not null.
    if (currentSlice < 0)
        return;

    // Applies the release position first, since this step needs the current slice and the grab
    // state that are reset next.
    dragStep (event.position);
    currentSlice = -1;
    grabbed = false;
    clearText();
    repaint();

    // The copy follows each completed drag, even one that changed no value.
    const auto& writer = owner.getSelectionWriter();
    writer.applyToSelectedKeys (*slices);
    writer.applyToSelectedKeys (*snapTimes);
    writer.applyToSelectedKeys (*snapMode);
    editReleased();
}
