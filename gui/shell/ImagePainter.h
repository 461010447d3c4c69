#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows one image scaled to fit the component, in proportion and centred. It never takes mouse
    clicks, so they reach what lies beneath. */
class ImagePainter final : public juce::Component
{
public:
    ImagePainter();

    void setImage (const juce::Image& newImage);
    const juce::Image& getImage() const noexcept { return image; }

    /** Where the image is drawn inside a component of this size (integer arithmetic, centred). */
    static juce::Rectangle<int> getDrawnArea (juce::Rectangle<int> imageSize, int width, int height);

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
};
