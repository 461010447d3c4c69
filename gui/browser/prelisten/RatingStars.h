#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** Five stars that show a sample's rating (0 to 5, or none) and set it: a click on star s rates
    s, and a click on the highest filled star takes one star away. The rating goes to onRate
    (the prelisten area, which stores it and shows what was stored). Message thread. */
class RatingStars final : public juce::Component, private juce::Button::Listener
{
public:
    RatingStars();
    ~RatingStars() override;

    /** Shows n filled stars (0 … 5); −1 shows none and marks the control as without a rating. */
    void setRating (int n);
    int getRating() const noexcept { return rating; }

    juce::ImageButton& getStar (int index) noexcept { return *stars[(size_t) index]; }

    /** Called with the rating a click asks for (0 … 5); may be null. */
    std::function<void (int)> onRate;

    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;

    juce::Image filledStarImage, emptyStarImage;
    juce::LookAndFeel_V1 starLookAndFeel;
    std::array<std::unique_ptr<juce::ImageButton>, 5> stars;
    int rating = -1;

    JUCE_DECLARE_NON_COPYABLE (RatingStars)
};
