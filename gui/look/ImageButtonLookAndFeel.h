#pragma once

#include "framework/api/Parameter.h"
#include "gui/look/VendrilLookAndFeel.h"

/** The look of the key assignment area: image buttons captioned with their component name above
    a smaller image, grey combo boxes and popup menus whose font follows the area's height, and a
    slider whose thumb is a button background that turns orange while its thumb parameter (the
    master clipping flag) is on.

    The area is taken as the plain component it is, whose height sets the menu and combo-box font;
    it must outlive this look. */
class ImageButtonLookAndFeel : public VendrilLookAndFeel
{
public:
    explicit ImageButtonLookAndFeel (juce::Component& keyAssignmentArea);

    /** The bool parameter the slider thumb shows, read at each paint; null for none. */
    void setThumbParameter (hrbControllableAPI::Parameter* parameter) { thumbParameter = parameter; }

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

private:
    hrbControllableAPI::ParameterPtr thumbParameter;
    juce::Component& area;
};
