/*
 * Keeps one selection (URLs and ids in parallel) and one current URL, and drives the prelisten
 * chain from them. setSelection picks the current sample, startPrelisten passes it to the chain
 * only while playing is on, and refreshDisplay then redraws name, tags and rating from the same
 * state. Ratings and tags are written through the library's runWrite, whose completion callback
 * checks that the area still exists and that the selection is still the one written. connect has
 * to run before anything reaches the chain or the library.
 */
#include "gui/browser/BrowserPrelistenArea.h"

#include "gui/api/ScreenShell.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/prelisten/PrelistenArtwork.h"
#include "gui/keys/LoopActions.h"
#include "gui/keys/LoopInfoComponent.h"
#include "gui/look/Palette.h"
#include "gui/look/dialogs/DialogService.h"

namespace
{
void setButtonImages (juce::ImageButton& button, const PrelistenArtwork::ButtonImages& images)
{
    const auto none = juce::Colours::transparentBlack;
    // The leading false leaves the button's size to resized(); the two trues scale the images with
    // the button and keep their proportions. The transparent overlay colour leaves the images
    // untinted.
    button.setImages (false, true, true, images.normal, 1.0f, none, images.over, 1.0f, none, images.pressed, 1.0f, none);
}

/** The file name of a URL without the folders, cut at the first ".wav" (or kept whole). */
juce::String fileNameUpToWav (const juce::String& url)
{
    // "drums/Kick.wav" gives "Kick"; the search respects case, so "drums/Kick.WAV" gives
    // "Kick.WAV".
    return url.fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (".wav", false, false);
}
} // namespace

BrowserPrelistenArea::BrowserPrelistenArea (ScreenShell* screenShell) : juce::Component ("prelistenArea"), shell (screenShell)
{
    tagEditor.setMultiLine (false, true);
    // With new lines off, Return reaches textEditorReturnKeyPressed, which stores the tags.
    tagEditor.setReturnKeyStartsNewLine (false);
    tagEditor.setReadOnly (false);
    tagEditor.setScrollbarsShown (false);
    tagEditor.setCaretVisible (true);
    tagEditor.setPopupMenuEnabled (true);
    tagEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    tagEditor.setColour (juce::TextEditor::outlineColourId, Palette::highlightDimColour);
    tagEditor.setColour (juce::TextEditor::textColourId, Palette::highlightColour);
    addAndMakeVisible (tagEditor);

    syncToggle.setTooltip ("automatically stretch samples played in browser");
    syncToggle.setColour (juce::ToggleButton::textColourId, Palette::greyColour);
    syncToggle.setWantsKeyboardFocus (false);
    addAndMakeVisible (syncToggle);

    const std::pair<juce::ImageButton*, const char*> imageButtons[] = {
        { &nextButton, "next sample " },
        { &loadButton, "load sample" },
        { &playButton, "play sample " },
        { &previousButton, "previous sample " }
    };
    for (const auto& [button, tooltip] : imageButtons)
    {
        button->setTooltip (tooltip);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    nameLabel.setEditable (false);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    nameLabel.setColour (juce::Label::outlineColourId, Palette::highlightDimColour);
    nameLabel.setColour (juce::Label::textColourId, Palette::highlightColour);
    nameLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (ratingStars);
    ratingStars.onRate = [this] (int stars) { setRating (stars); };

    userbankToggle.setTooltip ("switch visibility of the userbank browser");
    userbankToggle.setColour (juce::ToggleButton::textColourId, Palette::greyColour);
    addAndMakeVisible (userbankToggle);

    setButtonImages (nextButton, PrelistenArtwork::makeNextButton());
    setButtonImages (loadButton, PrelistenArtwork::makeLoadButton());
    setButtonImages (playButton, PrelistenArtwork::makePlayButton());
    setButtonImages (previousButton, PrelistenArtwork::makePreviousButton());
    // Without a keyboard there is no key to load into.
    loadButton.setEnabled (false);

    tagEditor.addListener (this);
    // The casts give the braced list a single element type, which the loop cannot deduce from a
    // mix of toggle and image buttons.
    for (auto* button : { (juce::Button*) &syncToggle, (juce::Button*) &nextButton, (juce::Button*) &loadButton,
                          (juce::Button*) &playButton, (juce::Button*) &previousButton, (juce::Button*) &userbankToggle })
        button->addListener (this);

    // The area's own change messages refresh its display too.
    addChangeListener (this);
    // Triggers resized(), whose font, derived from the height, replaces the 15 point one set on
    // the name line above.
    setSize (1250, 180);
}

BrowserPrelistenArea::~BrowserPrelistenArea()
{
    // The safe pointer reads null once the keyboard has been deleted, so the listener is removed
    // only from a living one.
    if (keyboard != nullptr)
        keyboard->removeChangeListener (this);
    removeChangeListener (this);
}

void BrowserPrelistenArea::connect (VendrilPlayerInstance& instance)
{
    playerInstance = &instance;
    // Sent without notification, because a notified change would arrive in buttonClicked and flip
    // the chain's sync.
    syncToggle.setToggleState (instance.getEngine().getPrelistenChain().isSyncToMaster(), juce::dontSendNotification);

    // The old keyboard is let go before the new one is looked up, so that connecting again never
    // leaves the area registered with two.
    if (keyboard != nullptr)
        keyboard->removeChangeListener (this);
    keyboard = findKeyboard();
    if (keyboard != nullptr)
        keyboard->addChangeListener (this);
    updateLoadButton();
}

TwinKeyboardComponent* BrowserPrelistenArea::findKeyboard() const
{
    return shell != nullptr ? &shell->getKeyboard() : nullptr;
}

void BrowserPrelistenArea::setSelection (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    // Both lists must have the same order and length: refreshDisplay takes the name from the first
    // URL and the tags and rating from the first id.
    selectedUrls = urls;
    selectedIds = ids;

    // With b as the current sample, a new selection of a and b leaves it running, while a
    // selection of a and c switches to a.
    if (selectedUrls.isEmpty())
    {
        currentUrl = {};
        startPrelisten();
    }
    else if (! selectedUrls.contains (currentUrl))
    {
        currentUrl = selectedUrls[0];
        startPrelisten();
    }
    // After the choice of the sample, so that the name line names the one that plays.
    refreshDisplay();
}

void BrowserPrelistenArea::selectSingleSample (const juce::String& url, juce::int64 id)
{
    setSelection (juce::StringArray (url), juce::Array<juce::int64> (id));
}

void BrowserPrelistenArea::startPrelisten()
{
    // While prelisten is off the choice is only remembered in currentUrl; setPlaying (true)
    // requests it later.
    if (playing && playerInstance != nullptr)
        playerInstance->getEngine().getPrelistenChain().requestSample (currentUrl);
}

void BrowserPrelistenArea::setPlaying (bool on)
{
    // Set before startPrelisten, which tests this flag and would otherwise request nothing.
    playing = on;
    if (on)
    {
        startPrelisten();
        startTimer (loadErrorPollMs);
    }
    else
    {
        stopTimer();
        // The empty request goes to the chain directly, since startPrelisten does nothing once
        // playing is false.
        if (playerInstance != nullptr)
            playerInstance->getEngine().getPrelistenChain().requestSample ({});
    }

    playButton.setToggleState (playing, juce::dontSendNotification);
    // Delivered asynchronously, to this area as well: its refreshDisplay puts the sample's name
    // back where timerCallback may have written a load error.
    sendChangeMessage();
}

void BrowserPrelistenArea::refreshDisplay()
{
    const auto n = selectedUrls.size();

    // A single sample needs the library for its tags and rating, so before connect it falls
    // through to the last branch and the name line stays empty. The branch for several samples
    // needs no library.
    if (n == 1 && playerInstance != nullptr)
    {
        auto& library = playerInstance->getLibraryDatabase();
        nameLabel.setText (sampleDisplayNameFromUrl (selectedUrls[0]), juce::dontSendNotification);
        // The false suppresses textEditorTextChanged, which would show the stored tags in the
        // editing colours.
        tagEditor.setText (library.getTags (selectedIds[0]), false);
        tagEditor.setTextToShowWhenEmpty ("Enter your tags for this sample here, and press return to save them.", Palette::highlightColour);
        ratingStars.setRating (library.getRating (selectedIds[0]));
    }
    else if (n > 1)
    {
        nameLabel.setText (juce::String (n) + " samples selected in browser, listening to " + fileNameUpToWav (currentUrl),
                           juce::dontSendNotification);
        tagEditor.setText ({}, false);
        tagEditor.setTextToShowWhenEmpty ("Add a tag to all selected samples...", Palette::highlightDimColour);
        // Several samples have no single stored rating to read, so the stars get -1, as they do
        // for an empty selection.
        ratingStars.setRating (-1);
    }
    else
    {
        nameLabel.setText ({}, juce::dontSendNotification);
        tagEditor.setTextToShowWhenEmpty ({}, Palette::highlightDimColour);
        ratingStars.setRating (-1);
    }
    tagEditor.repaint();
    updateLoadButton();
}

void BrowserPrelistenArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Messages come from this area or from the keyboard; those of the keyboard concern the load
    // button alone.
    if (source == this)
        refreshDisplay();
    updateLoadButton();
}

void BrowserPrelistenArea::updateLoadButton()
{
    // Without a keyboard the button keeps its state, which is the disabled one from the
    // constructor until a keyboard has been connected.
    if (keyboard != nullptr)
        loadButton.setEnabled (keyboard->findFirstEmptyLoop() != nullptr);
}

void BrowserPrelistenArea::timerCallback()
{
    if (playerInstance == nullptr)
        return;

    // A sample the chain cannot read says so in the name line instead of staying silent.
    const auto error = playerInstance->getEngine().getPrelistenChain().getLastLoadError();
    // An empty error leaves the line alone, so a shown error stays until the next refreshDisplay
    // writes the name again.
    if (error.isNotEmpty() && nameLabel.getText() != error)
        nameLabel.setText (error, juce::dontSendNotification);
}

void BrowserPrelistenArea::setRating (int stars)
{
    if (selectedIds.isEmpty() || playerInstance == nullptr)
        return;

    // While another program imports, the write waits behind a window that says so.
    auto& library = playerInstance->getLibraryDatabase();
    // The write can finish after the selection has moved on, so it works on a copy of the ids and
    // the callback compares that copy with the current selection.
    const auto ids = selectedIds;
    // The first lambda writes and returns an error text, empty on success, which the second
    // receives. Both hold the library by reference, so it has to outlive the write.
    library.runWrite (
        "Saving rating", [&library, ids, stars] { return library.setRating (ids, stars); },
        [area = juce::Component::SafePointer<BrowserPrelistenArea> (this), &library, ids, stars] (const juce::String& error) {
            // The pointer is null when the area was deleted while the write was waiting; no member
            // may be touched then.
            if (area == nullptr)
                return;

            // If the first sample is stored with 2 stars and a click on 4 cannot be saved, the
            // stars are read from the library again and go back to 2. Another selection made
            // meanwhile keeps its own rating on display. The early return above ensures that
            // ids[0] exists.
            if (area->selectedIds == ids)
                area->ratingStars.setRating (error.isEmpty() ? stars : library.getRating (ids[0]));

            if (error.isNotEmpty())
                area->showFailure ("Failed to save rating", error);
            else
                area->rebuildLibraryWhenFiltering ("Favorites");
        });
}

void BrowserPrelistenArea::rebuildLibraryWhenFiltering (const juce::String& filterName)
{
    // Callers check playerInstance beforehand; once connect has set it, it is never reset to null.
    auto& library = playerInstance->getLibraryDatabase();
    // A rebuild makes the list area reopen its columns, so it is spared while the named filter is
    // off.
    if (library.getFilterOptions().isFilterActive (filterName))
        library.rebuildTopItems();
}

void BrowserPrelistenArea::showFailure (const juce::String& title, const juce::String& error)
{
    if (shell != nullptr)
        shell->getDialogService().showMessage (juce::MessageBoxIconType::WarningIcon, title, error);
}

void BrowserPrelistenArea::textEditorTextChanged (juce::TextEditor& editor)
{
    // The bright background marks typed text that is not stored yet; showStoredTags sets the dark
    // one again.
    editor.setColour (juce::TextEditor::outlineColourId, Palette::highlightColour);
    editor.setColour (juce::TextEditor::textColourId, Palette::highlightColour);
    editor.setColour (juce::TextEditor::backgroundColourId, Palette::highlightBrightColour);
}

void BrowserPrelistenArea::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (playerInstance == nullptr)
        return;

    if (&editor == &tagEditor && ! selectedIds.isEmpty())
    {
        // While another program imports, the write waits behind a window that says so.
        auto& library = playerInstance->getLibraryDatabase();
        // Ids and text are both copied, since the user can select other samples or type on while
        // the write waits.
        const auto ids = selectedIds;
        const auto text = tagEditor.getText();
        library.runWrite (
            "Saving tags", [&library, ids, text] { return library.setTags (ids, text); },
            [area = juce::Component::SafePointer<BrowserPrelistenArea> (this), ids] (const juce::String& error) {
                // Past this check, the stored tags are shown only while the same samples are still
                // selected; another selection already shows its own.
                if (area == nullptr)
                    return;

                // A failure keeps the typed text in the editing colours, so that nothing typed is lost.
                if (error.isNotEmpty())
                    area->showFailure ("Failed to save tags", error);
                else if (area->selectedIds == ids)
                    area->showStoredTags();
                area->rebuildLibraryWhenFiltering ("Tags");
            });
        return;
    }
    // Reached with nothing selected: there is nothing to store, but an active "Tags" filter still
    // gets its rebuild.
    rebuildLibraryWhenFiltering ("Tags");
}

void BrowserPrelistenArea::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Escape drops what was typed by reading the tags from the library again; without a selection
    // there is no id to read them for.
    if (&editor == &tagEditor && ! selectedIds.isEmpty())
        showStoredTags();
}

void BrowserPrelistenArea::showStoredTags()
{
    // Needs a non-empty selection for the first id, which both callers ensure. The text is set
    // without a change message, so that the colours set below are not overridden by the editing
    // ones.
    if (playerInstance != nullptr)
        tagEditor.setText (playerInstance->getLibraryDatabase().getTags (selectedIds[0]), false);
    tagEditor.setColour (juce::TextEditor::textColourId, Palette::highlightColour);
    tagEditor.setColour (juce::TextEditor::outlineColourId, Palette::highlightDimColour);
    tagEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
}

void BrowserPrelistenArea::buttonClicked (juce::Button* button)
{
    if (button == &syncToggle && playerInstance != nullptr)
    {
        // The chain's own flag is the reference: it is inverted and then read back, so the toggle
        // shows what the chain really uses.
        auto& chain = playerInstance->getEngine().getPrelistenChain();
        chain.setSyncToMaster (! chain.isSyncToMaster());
        syncToggle.setToggleState (chain.isSyncToMaster(), juce::dontSendNotification);
    }
    else if (button == &nextButton)
        nextSample();
    else if (button == &previousButton)
        previousSample();
    else if (button == &loadButton)
        loadSampleToKey();
    else if (button == &playButton)
        setPlaying (! playing);
    else if (button == &userbankToggle)
    {
        if (auto* screen = findParentBrowserScreen (this))
        {
            // Changing the visibility leaves the screen's size as it is, so JUCE would not lay it
            // out again. resized() is therefore called by hand, after the change, because it reads
            // the visibility.
            auto& userbanks = screen->getUserbankArea();
            userbanks.setVisible (! userbanks.isVisible());
            screen->resized();
            userbankToggle.setToggleState (userbanks.isVisible(), juce::dontSendNotification);
        }
    }
}

void BrowserPrelistenArea::nextSample()
{
    stepThroughSelection (1);
}

void BrowserPrelistenArea::previousSample()
{
    stepThroughSelection (-1);
}

void BrowserPrelistenArea::stepThroughSelection (int step)
{
    const auto n = selectedUrls.size();
    if (n > 1 && currentUrl.isNotEmpty())
    {
        // setSelection keeps currentUrl among the selected URLs, so the index is found. Adding n
        // before the modulo keeps a step back from going negative: with three samples, going back
        // from index 0 gives (0 + 3 - 1) % 3 = 2, and going on from index 2 gives (2 + 3 + 1) % 3
        // = 0.
        const auto i = selectedUrls.indexOf (currentUrl);
        currentUrl = selectedUrls[(i + n + step) % n];
        startPrelisten();
    }
    else if (auto* screen = findParentBrowserScreen (this))
    {
        // With one sample or none the column moves instead. Its container hands the newly selected
        // sample to this area, so currentUrl is not set here.
        auto& columns = screen->getListArea().getFolderContainer();
        if (step > 0)
            columns.selectNextInLastColumn();
        else
            columns.selectPreviousInLastColumn();
    }
    // The name line for several samples names the one being listened to, which a step has just
    // changed.
    refreshDisplay();
}

void BrowserPrelistenArea::loadSampleToKey()
{
    auto* loop = keyboard != nullptr ? keyboard->findFirstEmptyLoop() : nullptr;
    if (loop == nullptr || currentUrl.isEmpty() || playerInstance == nullptr)
        return;

    auto& engine = playerInstance->getEngine();
    auto& stretch = engine.getPrelistenChain().getTimeStretchSource();
    // Pitch and formant are read from the prelisten's own stretch source, so that the key gets the
    // settings the sample was auditioned with.
    const auto pitch = stretch.getPitchSemitonesParameter().getValue()->getAsInt();
    const auto formant = stretch.getFormantFactorParameter().getValue()->getAsDouble();
    const auto key = loop->getIndex();

    // Cut at the last dot, so "kits/Loop.90.wav" gives "Loop.90".
    const auto name = currentUrl.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
    auto& undo = playerInstance->getUndoManager();
    // Opens a transaction of its own; without it the load would join the preceding undo step. The
    // undo manager takes ownership of the action passed to perform.
    undo.beginNewTransaction ("Load Sample '" + name + "'");
    undo.perform (new LoadSampleFromFileAction (engine, key, *keyboard->getEditLoopIndexParameter(), currentUrl, pitch, formant), {});

    keyboard->selectSingleKey (key);
    refreshDisplay();
}

void BrowserPrelistenArea::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backgroundColour);
}

void BrowserPrelistenArea::resized()
{
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    const auto r = [] (double value) { return juce::roundToInt (value); };

    nameLabel.setBounds (0, r (0.05 * h), getWidth(), r (0.2222 * h));
    tagEditor.setBounds (0, r (0.3389 * h), getWidth(), r (0.2222 * h));
    // The two toggles take the free room up to their right-hand neighbours: at 0.1536 W and
    // 0.0832 W their tick boxes leave too little of a narrow area for "Userbanks" and "Sync",
    // which JUCE then squeezes or cuts to "S...".
    userbankToggle.setBounds (0, r (0.6333 * h), r (0.1956 * w), r (0.35 * h));
    ratingStars.setBounds (r (0.2056 * w), r (0.6222 * h), r (0.2496 * w), r (0.35 * h));
    syncToggle.setBounds (r (0.5072 * w), r (0.6333 * h), r (0.1452 * w), r (0.35 * h));
    // The last four buttons adjoin: at a width of 1250 previous spans 828 to 922, play 922 to
    // 1016, next 1016 to 1110, and load starts at 1110. Widening one means moving those to its
    // right.
    previousButton.setBounds (r (0.6624 * w), r (0.6333 * h), r (0.0752 * w), r (0.35 * h));
    playButton.setBounds (r (0.7376 * w), r (0.6333 * h), r (0.0752 * w), r (0.35 * h));
    nextButton.setBounds (r (0.8128 * w), r (0.6333 * h), r (0.0752 * w), r (0.35 * h));
    loadButton.setBounds (r (0.888 * w), r (0.6333 * h), r (0.0568 * w), r (0.35 * h));

    // At a height of 180 the name line and the editor are 40 px high and the font 36, which leaves
    // the editor a top indent of (40 - 36) / 2 = 2 px.
    const juce::Font font ((float) nameLabel.getHeight() * 0.9f, juce::Font::plain);
    nameLabel.setFont (font);
    tagEditor.setFont (font);
    // setFont covers only text entered from now on; this call restyles what the editor already
    // holds.
    tagEditor.applyFontToAllText (font);
    // The editor's text and its hint start at the top indent; JUCE's 4 px would push a line of
    // nine tenths of the editor's height past its bottom edge and cut the descenders. Centred,
    // the line keeps them.
    tagEditor.setIndents (tagEditor.getLeftIndent(), juce::jmax (0, (tagEditor.getHeight() - juce::roundToInt (font.getHeight())) / 2));
}
