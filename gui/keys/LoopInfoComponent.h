#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilLoop;

/** The short form of a sample URL or path: the bank (the text after the scheme's ":" up to the
    next "/"), ": ..." and the last two parts of the path without ".wav"; "Bank: .../Sub/File" for
    "vendril:Bank/Folder/Sub/File.wav". Backslashes count as "/". Empty for an empty URL. */
juce::String sampleDisplayNameFromUrl (const juce::String& url);

/** The strip that names the key the pointer is over: its slot name, then "- " and the sample's
    short name. Visible only while a loop with a sample file is shown. Message thread. */
class LoopInfoComponent final : public juce::Component
{
public:
    /** Shows the loop (null: none); the loop must outlive the line or be replaced first. */
    void setLoop (VendrilLoop* loopToShow);
    VendrilLoop* getLoop() const noexcept { return loop; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    VendrilLoop* loop = nullptr;
    juce::Font font { 12.0f };
};
