#include "gui/spoolview/tabs/SpoolviewTab.h"

#include "tests/gui/support/SpoolviewOffScreen.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** One tab of the ring: where it lies and what it opens, as indices into the loop view's lists
    of pads (Envelope, Time, PitchFormant, VolumePan, CutoffResonance, Reverse, Loop) and slice
    editors (Resampling, Pitch, Formant, gain, balance, Cutoff, Resonance, Reverse); −1 for none. */
struct RingCase
{
    const char* name;
    const char* label;
    int sixteenths;
    int xy, slice;
    const char* tooltip;
};

using vendril::test::caseName;
using vendril::test::operator<<;

const RingCase ring[] = {
    { "Envelope", "ENVELOPE", 23, 0, -1, "" },
    { "Time", "TIME", 24, 1, 0, "" },
    { "Pitch", "PITCH", 25, 2, 1, "" },
    { "Formant", "FORMANT", 26, 2, 2, "" },
    { "Volume", "VOLUME", 27, 3, 3, "" },
    { "Panorama", "PANORAMA", 28, 3, 4, "" },
    { "Cutoff", "CUTOFF", 29, 4, 5, "" },
    { "Resonance", "RESONANCE", 30, 4, 6, "" },
    { "Reverse", "REVERSE", 31, 5, 7, "" },
    { "Loop", "LOOP", 32, 6, -1, "" },
    { "ResetPar", "RESET PAR", 35, -1, -1, "reset the settings of the chosen parameter" },
    { "Sequence", "SEQUENCE", 37, -1, -1, "choose a different parameter value for each slice" },
    { "Spoolview", "SPOOLVIEW", 39, -1, -1, "view the wave form of the chosen sample" },
    { "Edit", "EDIT", 41, -1, -1, "edit the chosen sample" },
    { "ResetAll", "RESET ALL", 43, -1, -1, "reset all changes and restore original loop" },
};

class RingTab : public SpoolviewOffScreen, public ::testing::WithParamInterface<RingCase>
{
protected:
    /** The tab of the case: the ring is built in the order of the table. */
    SpoolviewTab& tab() const
    {
        const auto found = std::find_if (std::begin (ring), std::end (ring), [] (const RingCase& c) { return juce::String (c.name) == GetParam().name; });
        return *view.getTabs()[(int) (found - std::begin (ring))];
    }

    /** The component of the view under the point at the angle (clockwise from 12 o'clock) and the
        distance from the centre (of D). */
    juce::Component* componentAt (float angle, float ofD)
    {
        const auto point = view.getLocalBounds().toFloat().getCentre().getPointOnCircumference (ofD * (float) side, angle);
        return view.getComponentAt (point.roundToInt());
    }
};

TEST_P (RingTab, StandsInTheRingWithItsLabelEditorsAndTooltip)
{
    const auto& c = GetParam();
    ASSERT_EQ (view.getTabs().size(), (int) std::size (ring));

    EXPECT_EQ (tab().getLabel(), c.label);
    EXPECT_FLOAT_EQ (tab().getAngle(), (float) c.sixteenths * juce::MathConstants<float>::pi / 16.0f);
    EXPECT_EQ (tab().getXyEditor(), c.xy >= 0 ? view.getXyEditors()[c.xy] : nullptr);
    EXPECT_EQ (tab().getSliceEditor(), c.slice >= 0 ? view.getSliceEditors()[c.slice] : nullptr);
    EXPECT_EQ (tab().getTooltip(), c.tooltip);
    // The square of 0.96 D around the circle's centre: 384.96 rounds to 385.
    EXPECT_EQ (tab().getBounds(), juce::Rectangle<int> (8, 8, 385, 385));
}

// Mode tabs π/16 apart overlap their neighbours' segments; every point belongs to the tab nearest
// in angle, so each tab takes clicks at its centre and up to nearly half way to a neighbour, in
// the band between 0.432 D and 0.48 D.
TEST_P (RingTab, TakesClicksAroundItsCentreAngleInItsBand)
{
    const float angle = tab().getAngle();
    const float halfWayToAModeNeighbour = juce::MathConstants<float>::pi / 32.0f;
    for (const float offset : { 0.0f, 0.9f * halfWayToAModeNeighbour, -0.9f * halfWayToAModeNeighbour })
        for (const float ofD : { 0.44f, 0.456f, 0.472f })
            EXPECT_EQ (componentAt (angle + offset, ofD), &tab()) << "offset " << offset << ", at " << ofD << " D";

    EXPECT_NE (componentAt (angle, 0.42f), &tab()) << "inside the ring";
    EXPECT_NE (componentAt (angle, 0.49f), &tab()) << "outside the ring";
}

INSTANTIATE_TEST_SUITE_P (Ring, RingTab, ::testing::ValuesIn (ring), caseName<RingCase>);

// Beyond the middle between two mode tabs a point belongs to the neighbour, though it lies in
// both segments; between the action tabs a gap takes no clicks at all.
TEST_F (SpoolviewOffScreen, APointBetweenTwoTabsBelongsToTheNearerOne)
{
    const auto& tabs = view.getTabs();
    const auto centre = view.getLocalBounds().toFloat().getCentre();
    const auto at = [&] (float sixteenths) {
        return view.getComponentAt (centre.getPointOnCircumference (0.456f * side, sixteenths * juce::MathConstants<float>::pi / 16.0f).roundToInt());
    };
    EXPECT_EQ (at (25.4f), tabs[2]) << "PITCH";
    EXPECT_EQ (at (25.6f), tabs[3]) << "FORMANT";
    EXPECT_EQ (at (22.6f), tabs[0]) << "ENVELOPE keeps its whole outer side";
    EXPECT_EQ (at (32.9f), tabs[9]) << "LOOP keeps its whole outer side";
    EXPECT_EQ (at (36.0f), &view) << "between RESET PAR and SEQUENCE";
}
} // namespace
