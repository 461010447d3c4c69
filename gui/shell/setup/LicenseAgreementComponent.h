#pragma once

#include "gui/look/dialogs/DialogService.h"

/** The terms of use as a page of a dialog: a headline, the read-only text, a box by which the
    user agrees, and "Ok" (usable only while the box is ticked) and "Cancel", which end the
    enclosing dialog window's modal state with 1 and 0. 600 × 700. Message thread. */
class LicenseAgreementComponent final : public juce::Component, private juce::Button::Listener
{
public:
    LicenseAgreementComponent();
    ~LicenseAgreementComponent() override;

    /** Sets the headline and the text without change notifications. */
    void setHeadlineAndText (const juce::String& headline, const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;

    juce::TextEditor text { "license" };
    juce::ToggleButton agree { " I have read the terms and conditions and I agree to it." };
    juce::TextButton ok { "Ok" }, cancel { "Cancel" };
    juce::Label headline { "headline" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LicenseAgreementComponent)
};

/** The terms of use, in English and then in German, one line per paragraph line. */
juce::String buildTermsOfUseText();

/** Shows the terms for the soundbank files about to be added in the "License Agreement" dialog;
    onResult gets every file when the user presses "Ok", none otherwise (the close button,
    "Cancel"). The escape key does not close the dialog. Message thread. */
void reviewSoundbankTerms (DialogService& dialogs, const juce::Array<juce::File>& files,
                           std::function<void (const juce::Array<juce::File>& accepted)> onResult);
