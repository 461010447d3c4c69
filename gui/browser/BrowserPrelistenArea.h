#pragma once

#include "player/instance/VendrilPlayerInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The browser's prelisten area: it holds the browser's sample selection and plays one of its
    samples through the engine's prelisten chain while prelisten is on. Every change of the play
    state sends a change message, after which the browser repaints its play and pause icons.
    Message thread. */
class BrowserPrelistenArea final : public juce::Component, public juce::ChangeBroadcaster
{
public:
    BrowserPrelistenArea();

    /** Takes the engine's prelisten chain from the instance. */
    void connect (VendrilPlayerInstance& instance);

    /** The browser's selection changed. The sample playing keeps playing while it stays
        selected; otherwise the first selected sample (or none) is prelistened. */
    void setSelection (const juce::StringArray& urls, const juce::Array<juce::int64>& ids);
    void selectSingleSample (const juce::String& url, juce::int64 id);

    /** While playing, asks the prelisten chain for the current sample (none stops it). */
    void startPrelisten();

    /** Switches prelisten on (playing the current sample) or off (silencing the chain). */
    void setPlaying (bool on);
    bool isPlaying() const noexcept { return playing; }

    const juce::StringArray& getSelectedUrls() const noexcept { return selectedUrls; }
    const juce::Array<juce::int64>& getSelectedIds() const noexcept { return selectedIds; }

    /** The sample prelisten plays while on. */
    const juce::String& getCurrentUrl() const noexcept { return currentUrl; }

private:
    VendrilPlayerInstance* playerInstance = nullptr;
    juce::StringArray selectedUrls;
    juce::Array<juce::int64> selectedIds;
    juce::String currentUrl;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE (BrowserPrelistenArea)
};
