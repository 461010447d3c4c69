#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ScreenShell;

/** The introduction over the whole main component: seven pictures of the main window with boxed
    explanations, each scaled to fit and centred on black. At the top right of every page are
    "previous", "next" and "close" (the zones, which follow the overlay's size); previous and
    next go round the seven pages, close asks the shell to remove and delete the overlay. Clicks elsewhere do nothing. Message thread. */
class TutorialOverlay final : public juce::Component
{
public:
    static constexpr int numPages = 7;

    /** Loads the pages from the program's resources; starts at the first page. The shell (the
        main component that shows the overlay; null: none) removes it on close. */
    explicit TutorialOverlay (ScreenShell* shell);

    /** The page shown, 0 … 6. */
    int getPage() const noexcept { return page; }

    /** Places the zones by the overlay's width (their heights too) and height. */
    void resized() override;

    /** In the next or the previous zone turns the page; in the close zone goes back to the first
        page and has the shell delete this overlay, so nothing may follow. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** A pointing hand over the zones, the normal cursor elsewhere. */
    void mouseMove (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;

private:
    bool isInAnyZone (juce::Point<int> position) const;

    ScreenShell* const shell;
    std::array<juce::Image, numPages> pages;
    juce::Rectangle<int> nextZone, previousZone, closeZone;
    int page = 0;
};
