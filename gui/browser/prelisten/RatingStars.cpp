/*
 * Draws a rating as a row of image buttons and turns clicks into a requested rating. A click
 * changes nothing here: buttonClicked only calls onRate, and the stars change when the owner
 * answers with setRating.
 */
#include "gui/browser/prelisten/RatingStars.h"

#include "gui/browser/prelisten/PrelistenArtwork.h"

RatingStars::RatingStars()
    : juce::Component ("ratingStars"),
      filledStarImage (PrelistenArtwork::makeFilledStar()),
      emptyStarImage (PrelistenArtwork::makeEmptyStar())
{
    for (size_t i = 0; i < stars.size(); ++i)
    {
        auto& star = stars[i];
        // The name is the star's value, "1" to "5"; buttonClicked reads it back.
        star = std::make_unique<juce::ImageButton> (juce::String ((int) i + 1));
        star->setTooltip ("rate your favorite samples");
        star->setWantsKeyboardFocus (false);
        star->setMouseClickGrabsKeyboardFocus (false);
        star->setLookAndFeel (&starLookAndFeel);
        star->addListener (this);
        addAndMakeVisible (*star);
    }
    setRating (-1);
}

RatingStars::~RatingStars()
{
    for (auto& star : stars)
        star->setLookAndFeel (nullptr);
}

void RatingStars::setRating (int n)
{
    rating = n;
    // Hovering lightens the stars only while there is a rating to change.
    const auto over = rating >= 0 ? juce::Colours::white.withAlpha (0.2f) : juce::Colours::transparentBlack;
    const auto pressed = juce::Colours::black.withAlpha (0.5f);

    for (size_t i = 0; i < stars.size(); ++i)
    {
        const bool filled = (int) i < n;
        const auto& image = filled ? filledStarImage : emptyStarImage;
        stars[i]->setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f, over, image, 1.0f, pressed);
        stars[i]->setToggleState (filled, juce::dontSendNotification);
    }
}

void RatingStars::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = h / 5;
    // At 200 × 25 the margin c is 5, and the stars start at 5, 45, 85, 125 and 165, each 30 × 15.
    for (size_t i = 0; i < stars.size(); ++i)
        stars[i]->setBounds (c + (int) i * w / 5, c, w / 5 - 2 * c, h - 2 * c);
}

void RatingStars::buttonClicked (juce::Button* button)
{
    const auto s = button->getName().getIntValue();
    // With a rating of 3, star 3 asks for 2 and star 5 for 5; at 1, star 1 asks for 0.
    if (onRate != nullptr)
        onRate (s == rating ? s - 1 : s);
}
