/*
 * Draws an image at the largest size that fits the component without distortion. setImage stores
 * it and requests a repaint; paint works out the area with getDrawnArea and leaves the drawing to
 * the look-and-feel.
 */
#include "gui/shell/ImagePainter.h"

ImagePainter::ImagePainter()
{
    setInterceptsMouseClicks (false, false);
}

void ImagePainter::setImage (const juce::Image& newImage)
{
    image = newImage;
    repaint();
}

juce::Rectangle<int> ImagePainter::getDrawnArea (juce::Rectangle<int> imageSize, int width, int height)
{
    const double imageRatio = imageSize.getHeight() / (double) imageSize.getWidth();
    const double componentRatio = height / (double) width;

    int drawnWidth = width, drawnHeight = height;
    // A relatively taller image is bound by the height: 100 x 200 in a 300 x 200 component gives
    // ratios 2.0 and 0.67, so it is drawn 100 wide at x = 100.
    if (imageRatio > componentRatio)
        drawnWidth = juce::roundToInt (height / imageRatio);
    else
        drawnHeight = juce::roundToInt (width * imageRatio);

    return { (width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight };
}

void ImagePainter::paint (juce::Graphics& g)
{
    // getDrawnArea divides by the image's and the component's width, so empty ones must stop here.
    if (! image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto area = getDrawnArea (image.getBounds(), getWidth(), getHeight());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The look-and-feel's image button drawing wants a button; this one only carries the bounds.
    juce::ImageButton dummy ("dummy");
    dummy.setBounds (getBounds());
    getLookAndFeel().drawImageButton (g, &image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Colours::transparentBlack, 1.0f, dummy);
}
