/*
 * Checks the terms dialog for soundbanks as a real window on the desktop, and the German wording
 * of the terms text. The fixture asks for a review of two files, waits for the window and keeps a
 * pointer to it; the tests then drive it with clicks and keys through its peer. The answer arrives
 * through a callback into `result`, so the message loop is pumped before it is read. An unset
 * `result` means no answer yet, while an empty array means an answer that accepts nothing.
 */
#include "gui/shell/setup/LicenseAgreementComponent.h"

#include "gui/look/dialogs/JuceDialogService.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using vendril::test::clickThroughPeer;
using vendril::test::keepScreenshot;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;

/** The terms shown through the real dialog service for two files. */
class TermsWindow : public ::testing::Test
{
protected:
    TermsWindow()
    {
        reviewSoundbankTerms (service, files, [this] (const juce::Array<juce::File>& accepted) { result = accepted; });
        // The outcome of the wait is dropped, as gtest's fatal assertions cannot be used in a
        // constructor. `window` may thus be null, which is why each test on this fixture begins
        // with a check of it.
        pumpMessagesUntil ([] { return findWindow() != nullptr; });
        window = findWindow();
    }

    static juce::DialogWindow* findWindow() { return vendril::test::findDialogWindow ("License Agreement"); }

    juce::Component& child (const juce::String& name)
    {
        // Looks at the direct children of the content component only, not deeper ones. An unknown
        // name throws, which gtest reports as a failure of the running test.
        auto* page = window->getContentComponent();
        for (auto* found : page->getChildren())
            if (found->getName() == name)
                return *found;
        throw std::runtime_error ("no child " + name.toStdString());
    }

    juce::Button& button (const juce::String& name) { return dynamic_cast<juce::Button&> (child (name)); }
    void click (juce::Component& target) { clickThroughPeer (target, target.getLocalBounds().getCentre()); }

    JuceDialogService service;
    const juce::Array<juce::File> files { juce::File ("/tmp/a.vendril"), juce::File ("/tmp/b.vendril") };
    std::optional<juce::Array<juce::File>> result;
    // Not owned, and stale once the dialog has closed: a test that opens a second dialog has to
    // look it up again.
    juce::DialogWindow* window = nullptr;
};

// "Ok" follows the agree box, and pressing it accepts every file.
TEST_F (TermsWindow, OkFollowsTheAgreeBoxAndAcceptsEveryFile)
{
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (button ("ok").isEnabled());
    click (button ("agree"));
    EXPECT_TRUE (button ("ok").isEnabled());
    click (button ("agree"));
    EXPECT_FALSE (button ("ok").isEnabled());
    // The button is disabled here, so the click must give no answer. The messages are pumped
    // first, so that an answer sent by mistake would have arrived before the check.
    click (button ("ok"));
    pumpPendingMessages();
    EXPECT_FALSE (result.has_value());

    click (button ("agree"));
    click (button ("ok"));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return result.has_value(); }));
    EXPECT_EQ (*result, files);
    EXPECT_TRUE (pumpMessagesUntil ([] { return findWindow() == nullptr; }));
}

// Escape leaves the dialog open; its close button and "Cancel" accept nothing.
TEST_F (TermsWindow, EscapeStaysAndCloseOrCancelAcceptNothing)
{
    ASSERT_NE (window, nullptr);
    // The key goes to the focused component, so the window needs the focus before Escape is sent.
    window->getPeer()->grabFocus();
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpPendingMessages();
    EXPECT_EQ (findWindow(), window);
    EXPECT_FALSE (result.has_value());

    // The window manager's close button, as the peer reports it.
    window->getPeer()->handleUserClosingWindow();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return result.has_value(); }));
    EXPECT_TRUE (result->isEmpty());

    // Cleared so that the next has_value() can only mean the second dialog's answer, not the one
    // from closing the first.
    result.reset();
    reviewSoundbankTerms (service, files, [this] (const juce::Array<juce::File>& accepted) { result = accepted; });
    ASSERT_TRUE (pumpMessagesUntil ([] { return findWindow() != nullptr; }));
    window = findWindow();
    // With the box ticked, an empty answer can only come from "Cancel" itself and not from missing
    // consent.
    click (button ("agree"));
    click (button ("cancel"));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return result.has_value(); }));
    EXPECT_TRUE (result->isEmpty());
}

// The page in its colours: the page's grey around the light grey text view.
TEST_F (TermsWindow, ShowsThePageAndTextViewColours)
{
    ASSERT_NE (window, nullptr);
    auto* page = window->getContentComponent();
    const auto shot = page->createComponentSnapshot (page->getLocalBounds());
    keepScreenshot (shot, "terms");

    EXPECT_EQ (shot.getPixelAt (300, 20).withAlpha (1.0f), juce::Colour (57, 57, 57).withAlpha (1.0f));
    auto& text = child ("license");
    // Measured from the text view's own right and bottom edges, so the point moves along with the
    // view.
    EXPECT_EQ (shot.getPixelAt (text.getX() + text.getWidth() - 30, text.getBottom() - 10), juce::Colour (181, 181, 181));
    EXPECT_TRUE (dynamic_cast<juce::TextEditor&> (text).getText().contains ("NUTZUNGSBEDINGUNGEN"));
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("headline")).getText(), "Please review the license agreement for the soundbanks being added");
}
} // namespace

namespace
{
// The German terms are written with their umlauts, never spelt out with "ue", "ae" or "oe".
TEST (TermsText, WritesGermanWithItsUmlauts)
{
    const auto text = buildTermsOfUseText();
    // The bytes are UTF-8, which juce::String takes only through CharPointer_UTF8. A hex escape
    // runs on over every following hex digit, so a new word needs a letter outside a to f after
    // its escape, like the "r" in "d\xc3\xbcrfen".
    for (const char* umlauted : { "NUTZUNGSBEDINGUNGEN F\xc3\x9cR", "d\xc3\xbcrfen", "ver\xc3\xa4ndert", "vollst\xc3\xa4ndige" })
        EXPECT_TRUE (text.contains (juce::String (juce::CharPointer_UTF8 (umlauted)))) << umlauted;
    for (const char* spelledOut : { "FUER", "duerfen", "veraendert", "vollstaendige" })
        EXPECT_FALSE (text.contains (spelledOut)) << spelledOut;
}
} // namespace
