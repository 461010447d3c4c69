#pragma once

#include "gui/editor/spoolview/SpoolviewComponent.h"

/** The loop view screen of the main component: the loop view ("spoolview") across its width,
    between thin bands at the top and the bottom. A horizontal drag of more than 10 pixels that
    starts outside the loop view's circle and its children switches the main component to the
    browser, in the drag's direction. Message thread. */
class SpoolviewScreen final : public juce::Component
{
public:
    SpoolviewScreen();

    SpoolviewComponent& getSpoolviewComponent() noexcept { return spoolview; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    SpoolviewComponent spoolview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewScreen)
};
