#pragma once

#include "gui/browser/prelisten/RatingStars.h"
#include "player/instance/VendrilPlayerInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/keys/TwinKeyboardComponent.h"

class ScreenShell;

/** The browser's prelisten area: it holds the browser's sample selection and plays one of its
    samples through the engine's prelisten chain while prelisten is on. It shows the sample's
    name (or why it does not play), its tags, which the user edits and stores with Return, and
    its rating; it steps through the selection or the last column, loads the prelistened sample
    into the first empty key as an undoable action, switches the chain's tempo sync and shows or
    hides the userbank area. Every change of the play state sends a change message, after which
    the browser repaints its play and pause icons. Failures to store tags or a rating are shown
    in a warning box of the shell's dialog service. Message thread. */
class BrowserPrelistenArea final : public juce::Component,
                                   public juce::ChangeBroadcaster,
                                   private juce::ChangeListener,
                                   private juce::TextEditor::Listener,
                                   private juce::Button::Listener,
                                   private juce::Timer
{
public:
    /** How often the name line looks for a sample the chain could not load, while playing. */
    static constexpr int loadErrorPollMs = 200;

    /** The shell (the main component; null: none) gives the keyboard and the dialog service. */
    explicit BrowserPrelistenArea (ScreenShell* shell = nullptr);
    ~BrowserPrelistenArea() override;

    /** Takes the engine's prelisten chain and the library from the instance, shows the chain's
        tempo sync and follows the shell's keyboard. */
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

    /** Stores the rating (0 … 5) for every selected sample and shows the stored rating; the
        library's tree is rebuilt while the "Favorites" filter is on. Nothing without a selection. */
    void setRating (int stars);

    /** With several samples selected, prelistens the next (previous) of them, wrapping round;
        otherwise moves the selection of the browser's last column. */
    void nextSample();
    void previousSample();

    /** Loads the prelistened sample, with the prelisten's pitch and formant, into the first
        empty key as one undoable step "Load Sample '<name>'", and selects that key alone.
        Nothing without a keyboard, an empty key or a current sample. */
    void loadSampleToKey();

    /** The keyboard of the enclosing main component, or null. */
    TwinKeyboardComponent* findKeyboard() const;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::TextEditor& getTagEditor() noexcept { return tagEditor; }
    RatingStars& getRatingStars() noexcept { return ratingStars; }
    juce::ToggleButton& getSyncToggle() noexcept { return syncToggle; }
    juce::ToggleButton& getUserbankToggle() noexcept { return userbankToggle; }
    juce::ImageButton& getPlayButton() noexcept { return playButton; }
    juce::ImageButton& getPreviousButton() noexcept { return previousButton; }
    juce::ImageButton& getNextButton() noexcept { return nextButton; }
    juce::ImageButton& getLoadButton() noexcept { return loadButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    void refreshDisplay();
    void updateLoadButton();
    void showStoredTags();
    void rebuildLibraryWhenFiltering (const juce::String& filterName);
    void showFailure (const juce::String& title, const juce::String& error);
    void stepThroughSelection (int step);

    ScreenShell* const shell;
    VendrilPlayerInstance* playerInstance = nullptr;
    // The key area may go before the browser screen when the main component is deleted.
    juce::Component::SafePointer<TwinKeyboardComponent> keyboard;
    juce::StringArray selectedUrls;
    juce::Array<juce::int64> selectedIds;
    juce::String currentUrl;
    bool playing = false;

    juce::TextEditor tagEditor { "new text editor" };
    juce::ToggleButton syncToggle { "Sync" };
    juce::ImageButton nextButton { "new button" };
    juce::ImageButton loadButton { "new button" };
    juce::ImageButton playButton { "new button" };
    juce::ImageButton previousButton { "new button" };
    juce::Label nameLabel { "new label" };
    RatingStars ratingStars;
    juce::ToggleButton userbankToggle { "Userbanks" };

    JUCE_DECLARE_NON_COPYABLE (BrowserPrelistenArea)
};
