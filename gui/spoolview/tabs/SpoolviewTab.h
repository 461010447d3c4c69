#pragma once

#include "gui/spoolview/tabs/TabGeometry.h"
#include "gui/spoolview/tabs/TabOwner.h"

class XyModeEditor;
class SliceModeEditor;

/** One tab of the ring around the loop view: a ring segment around its centre angle with a label
    bent onto the circle. Every tab covers the same square, centred on the loop view, and answers
    only inside its segment and its angular reach: its cell, which is what it draws, the label
    fitted inside. A mode tab (this class itself) opens the editors of one aspect of the edit loop,
    or closes them when they are open; subclasses act otherwise. Drawn in the highlight when active
    or hovered, dimmed otherwise, at half alpha when disabled; the outline is thick while the tab
    is active or pressed. Message thread. */
class SpoolviewTab : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** angle: the segment's centre, radians clockwise from 12 o'clock. Either editor may be null. */
    SpoolviewTab (TabOwner& owner, const juce::String& label, float angle, TabGeometry::TabKind kind, XyModeEditor* xyEditor,
                  SliceModeEditor* sliceEditor);

    /** Whether the tab shows what is open: enabled, and the loop view's open editor is one of
        this tab's. */
    virtual bool isActive() const;

    /** Whether a click acts; a disabled tab is drawn at half alpha. (Not juce::Component's
        enablement: a disabled tab still shows the pointer over it.) */
    virtual bool isTabEnabled() const;

    /** Active, or under the pointer and enabled. */
    virtual bool shouldHighlight() const;

    /** Repaints the segment and a margin of 2 px around it. */
    void refresh();

    /** The text drawn on the tab. */
    virtual juce::String getLabel() const;

    float getAngle() const noexcept { return angle; }
    XyModeEditor* getXyEditor() const noexcept { return xyEditor; }
    SliceModeEditor* getSliceEditor() const noexcept { return sliceEditor; }

    /** The offsets from its centre angle (radians, anticlockwise negative, within half the
        segment's width) between which the tab takes clicks: neighbouring segments overlap, and a
        point there belongs to the nearer tab. */
    void setAngularReach (juce::Range<float> reachToSet);

    /** The label's glyph outlines as drawn: bent onto the circle and fitted into the angular
        reach, in the tab's coordinates. */
    const juce::Path& getLabelOutline() const noexcept { return labelGlyphs; }

    /** Inside the segment (within 1 px) and within the angular reach. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    /** What a press does. A mode tab, when enabled: closes the editors when this tab's editor is
        the open one (its slice editor in slice mode, its pad otherwise), else opens its editors. */
    virtual void clicked();

    /** Whether the pointer is over the segment. */
    bool isHovered() const noexcept { return hovered; }

    TabOwner& owner;

private:
    /** Lays the current label out on the tab, fitted into the angular reach, and keeps its
        text. */
    void layOutLabel();

    XyModeEditor* const xyEditor;
    SliceModeEditor* const sliceEditor;
    juce::String label;
    const float angle;
    const TabGeometry::TabKind kind;
    juce::Range<float> reach { -TabGeometry::segmentWidth / 2.0f, TabGeometry::segmentWidth / 2.0f };
    bool hovered = false;
    juce::Path labelGlyphs;
    juce::Path outline;
    juce::Path cell;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewTab)
};
