/*
 * Draws one tab and answers the mouse from cached paths: the full segment, the wedge the tab owns,
 * and the label. Resizing rebuilds all three, a new reach only the last two, and painting lays the
 * label out again when its text has changed. A press goes to an overridable handler, which here
 * asks the owner to open or close editors. The owner holds what is open, so the active state is
 * looked up at each use.
 */
#include "gui/spoolview/tabs/SpoolviewTab.h"

#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/slice/SliceModeEditor.h"
#include "gui/spoolview/editors/xy/XyModeEditor.h"

namespace
{
constexpr float labelStroke = 0.3667f;
constexpr float thinOutline = 1.5f;
constexpr float thickOutline = 3.0f;
/** The font's height until the first layout sets it from the tab's size. */
constexpr float initialFontHeight = 12.0f;
} // namespace

SpoolviewTab::SpoolviewTab (TabOwner& ownerView, const juce::String& labelText, float centreAngle, TabGeometry::TabKind tabKind,
                            XyModeEditor* xy, SliceModeEditor* slice)
    : owner (ownerView),
      xyEditor (xy),
      sliceEditor (slice),
      label (labelText),
      angle (centreAngle),
      kind (tabKind),
      font (juce::Font (getBoldTypeface()).withHeight (initialFontHeight))
{
}

bool SpoolviewTab::isActive() const
{
    const auto* open = owner.getActiveEditor();
    // The null test matters for tabs without editors: their null pointers would otherwise match
    // when nothing is open.
    return isTabEnabled() && open != nullptr && (open == xyEditor || open == sliceEditor);
}

bool SpoolviewTab::isTabEnabled() const
{
    return true;
}

bool SpoolviewTab::shouldHighlight() const
{
    return isActive() || (hovered && isTabEnabled());
}

void SpoolviewTab::refresh()
{
    // The margin covers the thick outline, whose 3 px stroke reaches 1.5 px beyond the path.
    repaint (outline.getBounds().expanded (2.0f).getSmallestIntegerContainer());
}

juce::String SpoolviewTab::getLabel() const
{
    return label;
}

bool SpoolviewTab::hitTest (int x, int y)
{
    const juce::Point<float> point { (float) x, (float) y };
    const auto centre = getLocalBounds().toFloat().getCentre();
    // Both tests are needed: the outline alone would also accept points in the overlap that belong
    // to a neighbour.
    return TabGeometry::hits (outline, point) && reach.contains (TabGeometry::angularOffset (angle, centre.getAngleToPoint (point)));
}

void SpoolviewTab::setAngularReach (juce::Range<float> reachToSet)
{
    reach = reachToSet;
    // Before its first layout the tab has no size to fit the label into; resized lays it out.
    if (getLocalBounds().isEmpty())
        return;
    layOutLabel();
    cell = TabGeometry::cell (getLocalBounds().toFloat(), angle, reach);
    repaint();
}

void SpoolviewTab::layOutLabel()
{
    // Keeps the text just laid out, so that paint can tell when an overridden getLabel returns
    // something new.
    label = getLabel();
    labelGlyphs = TabGeometry::fittedLabel (label, font, getLocalBounds().toFloat(), angle, kind, reach);
}

void SpoolviewTab::resized()
{
    font.setHeight ((float) getHeight() * TabGeometry::fontHeightProportion);
    layOutLabel();
    outline = TabGeometry::outline (getLocalBounds().toFloat(), angle);
    cell = TabGeometry::cell (getLocalBounds().toFloat(), angle, reach);
    repaint();
}

void SpoolviewTab::paint (juce::Graphics& g)
{
    // The tabs share one square, so a repaint of one reaches the others; those whose segment is
    // outside the clip stop here.
    if (! g.clipRegionIntersects (outline.getBounds().getSmallestIntegerContainer()))
        return;

    auto colour = shouldHighlight() ? Palette::highlightColour : Palette::highlightDimColour;
    if (! isTabEnabled())
        colour = colour.withAlpha (0.5f);

    if (getLabel() != label)
        layOutLabel();

    g.setColour (colour);
    g.fillPath (labelGlyphs);
    g.strokePath (labelGlyphs, juce::PathStrokeType (labelStroke));

    if (shouldHighlight())
    {
        g.setColour (Palette::highlightBrightColour);
        g.fillPath (cell);
    }

    g.setColour (colour);
    g.strokePath (cell, juce::PathStrokeType (isActive() || isMouseButtonDown() ? thickOutline : thinOutline));
}

void SpoolviewTab::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    refresh();
}

void SpoolviewTab::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    refresh();
}

void SpoolviewTab::mouseDown (const juce::MouseEvent&)
{
    clicked();
}

void SpoolviewTab::mouseUp (const juce::MouseEvent&)
{
    // Redraws the outline thin again after the press, unless the tab is now active.
    refresh();
}

void SpoolviewTab::clicked()
{
    if (! isTabEnabled())
        return;

    // The same tab again closes what it opened.
    const juce::Component* mine = owner.isSliceMode() ? static_cast<juce::Component*> (sliceEditor) : static_cast<juce::Component*> (xyEditor);
    // In slice mode a tab without a slice editor has a null mine, so a press opens its editors
    // rather than closing them.
    if (mine != nullptr && owner.getActiveEditor() == mine)
        owner.setActiveEditors (nullptr, nullptr);
    else
        owner.setActiveEditors (xyEditor, sliceEditor);
    refresh();
}
