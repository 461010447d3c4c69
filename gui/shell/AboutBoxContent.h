#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's version: "2.6.6", with "-x64" in a 64-bit build. */
juce::String getVersionString();

/** The content of the about box: the product name, the version line, the credits and four links,
    each child across the full width at its own height, on the panel colour. 380 × 480. */
class AboutBoxContent final : public juce::Component
{
public:
    static constexpr int buildNumber = 16359;

    AboutBoxContent();

    /** "Version " + the version + " (build 16359)". */
    static juce::String getVersionLine();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label* addLabel (const juce::String& text, float fontHeight, juce::Colour colour);
    void addLink (const juce::String& text, const juce::String& address);

    juce::OwnedArray<juce::Component> children;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBoxContent)
};
