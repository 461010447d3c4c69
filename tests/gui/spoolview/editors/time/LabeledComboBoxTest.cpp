#include "gui/spoolview/editors/time/LabeledComboBox.h"

#include <gtest/gtest.h>

namespace
{
/** The title over the top half, the box below; an odd height leaves the extra pixel to the box. */
TEST (LabeledComboBox, ShowsItsTitleAboveTheBox)
{
    LabeledComboBox factor ("FACTOR");
    factor.setBounds (10, 20, 90, 41);

    EXPECT_EQ (factor.getLabel().getText(), "FACTOR");
    EXPECT_TRUE (factor.getLabel().isVisible());
    EXPECT_TRUE (factor.getComboBox().isVisible());
    EXPECT_EQ (factor.getLabel().getBounds(), juce::Rectangle<int> (2, 1, 86, 18));
    EXPECT_EQ (factor.getComboBox().getBounds(), juce::Rectangle<int> (1, 20, 88, 21));
}
} // namespace
