/*
 * Shows the terms of use on a page whose ok button works only while the agree box is ticked, and
 * turns the user's answer into a list of files. reviewSoundbankTerms fills the page and hands it
 * to the dialog service; a click on ok or cancel ends the dialog with 1 or 0, and the onClosed
 * callback translates that number for the caller. The page itself knows nothing of the files.
 */
#include "gui/shell/setup/LicenseAgreementComponent.h"

#include "gui/look/Palette.h"

namespace
{
const juce::Colour pageColour (57, 57, 57);
} // namespace

LicenseAgreementComponent::LicenseAgreementComponent()
{
    const auto grey = Palette::greyTextColour;

    text.setMultiLine (true, true);
    text.setReturnKeyStartsNewLine (false);
    text.setReadOnly (true);
    text.setScrollbarsShown (true);
    text.setCaretVisible (true);
    text.setPopupMenuEnabled (true);
    // JUCE applies the text colour and font to text inserted afterwards, so both are set here,
    // before setHeadlineAndText fills the editor.
    text.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    text.setColour (juce::TextEditor::backgroundColourId, grey);
    text.setFont (juce::Font (15.3f, juce::Font::plain));
    addAndMakeVisible (text);

    agree.setName ("agree");
    agree.setColour (juce::ToggleButton::textColourId, grey);
    agree.addListener (this);
    addAndMakeVisible (agree);

    ok.setName ("ok");
    ok.setEnabled (false);
    ok.addListener (this);
    addAndMakeVisible (ok);

    cancel.setName ("cancel");
    cancel.addListener (this);
    addAndMakeVisible (cancel);

    headline.setFont (juce::Font (17.2f, juce::Font::plain));
    headline.setJustificationType (juce::Justification::centredLeft);
    headline.setEditable (false, false, false);
    headline.setColour (juce::Label::textColourId, grey);
    headline.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (headline);

    setSize (600, 700);
}

LicenseAgreementComponent::~LicenseAgreementComponent()
{
    // The buttons are members and outlive this destructor's body, so they let go of the page
    // first.
    agree.removeListener (this);
    ok.removeListener (this);
    cancel.removeListener (this);
}

void LicenseAgreementComponent::setHeadlineAndText (const juce::String& headlineText, const juce::String& termsText)
{
    headline.setText (headlineText, juce::dontSendNotification);
    text.setText (termsText, false);
}

void LicenseAgreementComponent::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
}

void LicenseAgreementComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The terms take up the change in size while the buttons keep their distance from the bottom.
    // At 600 by 700 the text is 596 by 610 and ends at 651, 10 pixels above the buttons at 661.
    text.setBounds (2, 41, w - 4, h - 90);
    agree.setBounds (9, h - 39, 392, 24);
    ok.setBounds (422, h - 39, 80, 24);
    cancel.setBounds (511, h - 39, 80, 24);
    headline.setBounds (8, 8, w - 16, 24);
}

void LicenseAgreementComponent::buttonClicked (juce::Button* button)
{
    if (button == &agree)
    {
        // JUCE flips the box before it tells its listeners, so this reads the new state; taking
        // the tick away disables ok again.
        ok.setEnabled (agree.getToggleState());
        return;
    }

    // Only ok and cancel get this far. Outside a DialogWindow there is nothing to close and the
    // click has no effect.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (button == &ok ? 1 : 0);
}

juce::String buildTermsOfUseText()
{
    // A stand-in of the program's own: the publisher supplies the binding wording. The German
    // part is written with its umlauts (the text is UTF-8).
    const char* const lines[] = {
        "TERMS OF USE FOR VENDRIL 2 AND ITS SOUNDBANKS",
        "",
        "1. The sounds of a soundbank are licensed, not sold, to you as the single user of this copy of Vendril 2.",
        "",
        "2. You may use the sounds, changed or unchanged, in your own music productions, also commercially.",
        "",
        "3. You may not pass the sounds on as they are, in a sound library, sample pack or instrument of any kind, for sale or for free.",
        "",
        "4. The publisher's full licence agreement, supplied with the product, governs where this summary says less.",
        "",
        "NUTZUNGSBEDINGUNGEN FÜR VENDRIL 2 UND SEINE SOUNDBANKS",
        "",
        "1. Die Sounds einer Soundbank werden Ihnen als einzigem Nutzer dieser Kopie von Vendril 2 lizenziert, nicht verkauft.",
        "",
        "2. Sie dürfen die Sounds, verändert oder unverändert, in Ihren eigenen Musikproduktionen verwenden, auch kommerziell.",
        "",
        "3. Sie dürfen die Sounds nicht als solche weitergeben, weder in einer Sound-Bibliothek noch in einem Sample-Paket oder Instrument, weder verkauft noch kostenlos.",
        "",
        "4. Wo diese Zusammenfassung weniger sagt, gilt die vollständige Lizenzvereinbarung des Herausgebers, die dem Produkt beiliegt.",
    };
    juce::StringArray text;
    // Each line is marked as UTF-8 because a juce::String made straight from a char pointer
    // expects plain ASCII, which would spoil the umlauts.
    for (const auto* line : lines)
        text.add (juce::String (juce::CharPointer_UTF8 (line)));
    // The empty entries become the blank lines between the paragraphs.
    return text.joinIntoString ("\n");
}

void reviewSoundbankTerms (DialogService& dialogs, const juce::Array<juce::File>& files,
                           std::function<void (const juce::Array<juce::File>&)> onResult)
{
    auto page = std::make_unique<LicenseAgreementComponent>();
    page->setHeadlineAndText ("Please review the license agreement for the soundbanks being added", buildTermsOfUseText());

    DialogService::DialogRequest request;
    request.title = "License Agreement";
    request.background = Palette::backgroundColour;
    request.escapeKeyCloses = false;
    // The files are copied into the callback, since the caller's array may be gone by the time the
    // dialog closes. Any result other than 1 counts as a refusal, and onResult is then called with
    // an empty array, so the caller hears of a refusal too.
    request.onClosed = [files, onResult = std::move (onResult)] (int result) {
        onResult (result == 1 ? files : juce::Array<juce::File>());
    };
    dialogs.showDialog (std::move (page), request);
}
