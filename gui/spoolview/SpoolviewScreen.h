#pragma once

#include "gui/spoolview/SpoolviewComponent.h"

class ScreenShell;

/** The loop view screen of the main component: the loop view ("spoolview") across its width,
    between thin bands at the top and the bottom. A horizontal drag of more than 10 pixels that
    starts outside the loop view's circle and its children switches the shell to the browser, in
    the drag's direction. Message thread. */
class SpoolviewScreen final : public juce::Component
{
public:
    /** The shell (the main component; null: none) goes to the loop view too. */
    explicit SpoolviewScreen (ScreenShell* shell);

    SpoolviewComponent& getSpoolviewComponent() noexcept { return spoolview; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    ScreenShell* const shell;
    SpoolviewComponent spoolview { shell };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewScreen)
};
