/*
 * Drives JuceDialogService through real alert windows, with the test itself acting as the message
 * thread. Each test starts a dialog whose callback fills a std::optional, pumps messages until a
 * window with the expected title exists, inspects or operates it, and pumps again until the
 * optional has a value. Windows and callbacks make progress only while messages are pumped,
 * whereas a task's work runs on another thread, so the flags it shares with the test are atomic.
 */
#include "gui/look/dialogs/JuceDialogService.h"

#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace
{
using vendril::test::findAlertWindow;
using vendril::test::findDescendant;
using vendril::test::progressBarValue;
using vendril::test::pumpMessagesUntil;

// The work runs on a thread of its own while the window shows the title and a bar
// that follows the work's progress and no button; the completion gets the work's error text on the message
// thread, and the window is gone by then.
TEST (JuceDialogService, ATaskShowsItsWindowAndBarAndCompletesWithTheWorksError)
{
    JuceDialogService service;
    // Holds the work open until the test has inspected the window and the bar, so the task cannot
    // finish too early.
    std::atomic<bool> release { false };
    // Starts as true so that the check for false passes only if the work really ran and stored its
    // answer.
    std::atomic<bool> workOnMessageThread { true };
    std::optional<juce::String> completed;
    bool completedOnMessageThread = false;

    ProgressTask task;
    task.title = "Importing bank.vendril...";
    task.message = "Please wait";
    task.work = [&] (ProgressTaskControl& control) {
        workOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        control.progress = 0.25;
        // shouldExit is tested as well, so the work can still be stopped when a failed ASSERT
        // leaves the test before release is set.
        while (! release && ! control.shouldExit())
            juce::Thread::sleep (1);
        return juce::String ("The archive is broken");
    };
    task.onComplete = [&] (const juce::String& error) {
        completedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        completed = error;
    };
    service.runTask (std::move (task));

    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("Importing bank.vendril...") != nullptr; }));
    auto* window = findAlertWindow ("Importing bank.vendril...");
    EXPECT_EQ (window->getNumButtons(), 0);
    auto* bar = findDescendant<juce::ProgressBar> (*window);
    ASSERT_NE (bar, nullptr);
    // The bar catches up while messages are pumped, so its value is polled. 0.25 has an exact
    // binary form, which is why == can be used.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return progressBarValue (*bar) == 0.25; })) << progressBarValue (*bar);
    EXPECT_FALSE (completed.has_value());

    release = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return completed.has_value(); }));
    EXPECT_EQ (*completed, "The archive is broken");
    EXPECT_TRUE (completedOnMessageThread);
    EXPECT_FALSE (workOnMessageThread.load());
    // Searched by title again, because the window pointer from above must not be used once the
    // task has completed.
    EXPECT_EQ (findAlertWindow ("Importing bank.vendril..."), nullptr);
    EXPECT_EQ (service.getNumRunningTasks(), 0);
}

// A task that can be cancelled has a cancel button; clicking it asks the work to stop and
// completes with the cancel text, whatever the work returned.
TEST (JuceDialogService, CancellingATaskStopsTheWorkAndCompletesAsCancelled)
{
    JuceDialogService service;
    std::atomic<bool> sawExit { false };
    std::optional<juce::String> completed;

    ProgressTask task;
    task.title = "Optimising";
    task.canCancel = true;
    task.showsProgressBar = false;
    task.work = [&] (ProgressTaskControl& control) {
        while (! control.shouldExit())
            juce::Thread::sleep (1);
        sawExit = true;
        // The work reports no error, so the cancel text expected below can only come from the
        // cancellation.
        return juce::String();
    };
    task.onComplete = [&] (const juce::String& error) { completed = error; };
    service.runTask (std::move (task));

    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("Optimising") != nullptr; }));
    auto* window = findAlertWindow ("Optimising");
    ASSERT_EQ (window->getNumButtons(), 1);
    EXPECT_EQ (findDescendant<juce::ProgressBar> (*window), nullptr);
    // The cancel button is the only button here, so the search cannot pick another. triggerClick
    // posts a message, and the click takes effect in the next pump.
    findDescendant<juce::TextButton> (*window)->triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return completed.has_value(); }));
    EXPECT_EQ (*completed, ProgressTaskRunner::cancelledText);
    EXPECT_TRUE (sawExit.load());
}

// A question's first button answers true; the escape key answers like the second one.
TEST (JuceDialogService, AQuestionAnswersTrueForTheFirstButtonAndFalseForEscape)
{
    JuceDialogService service;

    // Both rounds use the same title, so the first window has to be gone once its answer has
    // arrived; otherwise the second round could find it again.
    for (const bool clickFirst : { true, false })
    {
        std::optional<bool> answer;
        service.askOkCancel (juce::MessageBoxIconType::QuestionIcon, "First startup", "Introduction?", "Yes", "No",
                             [&] (bool ok) { answer = ok; });

        ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("First startup") != nullptr; }));
        auto* window = findAlertWindow ("First startup");
        EXPECT_EQ (window->getNumButtons(), 2);

        // The key goes straight to the window through the Component interface, so the test does
        // not depend on the window having keyboard focus.
        if (clickFirst)
            findDescendant<juce::TextButton> (*window)->triggerClick();
        else
            static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

        ASSERT_TRUE (pumpMessagesUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (*answer, clickFirst);
    }
}
// A text question hands back the typed text with "Ok", and nothing with "Cancel".
TEST (JuceDialogService, ATextQuestionAnswersTheTypedTextForOk)
{
    JuceDialogService service;

    for (const bool clickOk : { true, false })
    {
        std::optional<std::pair<bool, juce::String>> answer;
        service.askText ("Create Folder", "Please enter a name", "folderName", "New",
                         [&] (bool ok, const juce::String& text) { answer = std::make_pair (ok, text); });

        ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("Create Folder") != nullptr; }));
        auto* window = findAlertWindow ("Create Folder");
        ASSERT_EQ (window->getNumButtons(), 2);
        auto* field = window->getTextEditor ("folderName");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "New");
        // Replaces the initial "New", so that "Drums" in the answer shows the field was read when
        // the button was clicked.
        field->setText ("Drums");
        // The button is chosen by its caption, not its position. As triggerClick only posts the
        // click, the window and its list of children stay intact during the loop.
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == (clickOk ? "Ok" : "Cancel"))
                button->triggerClick();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (answer->first, clickOk);
        // The text is expected in both rounds: after "Cancel" it is the false flag, not an empty
        // text, that tells the caller to discard it.
        EXPECT_EQ (answer->second, "Drums");
    }
}
} // namespace
