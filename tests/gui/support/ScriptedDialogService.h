#pragma once

#include "gui/look/dialogs/DialogService.h"

#include <deque>
#include <memory>
#include <variant>
#include <vector>

namespace vendril::test
{
/** A dialog service for tests: it logs every request (kind, title, text, buttons), answers the
    questions, choosers and browser starts from a queue of scripted answers, fails the test on a
    request nobody scripted, keeps the dialog windows' content instead of showing it, and runs
    progress tasks on a real thread with their completion on the message thread. */
class ScriptedDialogService final : public DialogService
{
public:
    struct Request
    {
        juce::String kind; // "message", "question", "text", "chooser", "dialog", "menu", "task", "reveal" or "browser"
        juce::String title;
        juce::String text;
        juce::StringArray buttons; // of a text question: its field's name and initial text
    };

    /** An answer: true or false for a question (the first or second button) or a browser start,
        a file for a chooser (a default File cancels it), files for a chooser of several (none
        cancels it), the result a dialog with a close callback closes with, the item id a menu
        answers (0 dismisses it; a command item's command is not performed), the text typed into a
        text question and then "Ok" (true presses "Ok" on the text as it stands, false "Cancel"). */
    using Answer = std::variant<bool, juce::File, std::vector<juce::File>, int, juce::String>;

    ScriptedDialogService();
    ~ScriptedDialogService() override;

    void script (Answer answer);

    /** Makes services whose only scripted answer is "No" to the first question: for the product
        started afresh, the first start's offer of the introduction. */
    static std::unique_ptr<DialogService> makeAnsweringNo();

    size_t getNumUnusedAnswers() const noexcept { return answers.size(); }

    const std::vector<Request>& getRequests() const noexcept { return requests; }

    /** The requests of one kind, in order. */
    std::vector<Request> getRequests (const juce::String& kind) const;

    /** The content of the dialogs asked for, in order. A dialog with a close callback is closed
        at once when the next scripted answer is a result (an int), its content kept all the
        same; otherwise it stays open. */
    const std::vector<std::unique_ptr<juce::Component>>& getDialogs() const noexcept { return dialogs; }

    /** The last menu asked for. */
    const juce::PopupMenu& getLastMenu() const noexcept { return lastMenu; }

    /** Tasks whose completion has run. */
    int getNumCompletedTasks() const noexcept { return completedTasks; }

    void showMessage (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> onClosed) override;
    void askOkCancel (Icon icon, const juce::String& title, const juce::String& text, const juce::String& okText,
                      const juce::String& cancelText, std::function<void (bool)> onAnswer) override;
    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override;
    void chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> onChosen) override;
    void showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request) override;
    void askText (const juce::String& title, const juce::String& message, const juce::String& fieldName, const juce::String& initialText,
                  std::function<void (bool, const juce::String&)> onAnswer) override;

    /** Logged with the options' target component's name as the title, the item ids as the text and
        the item texts as the buttons. */
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult) override;
    /** Only logged, with the file's path as text. */
    void revealFile (const juce::File& file) override;
    bool openUrl (const juce::URL& address) override;
    void runTask (ProgressTask task) override;
    bool runsTasksInTheBackground() const override { return true; }
    void stopAllTasks() override;

private:
    class TaskThread;

    template <typename T>
    T takeAnswer (const Request& request, T whenUnscripted);

    /** Logs the request and hands its scripted answer to the callback on the message thread. */
    template <typename T, typename Callback>
    void answerLater (Request request, T whenUnscripted, Callback callback);

    std::deque<Answer> answers;
    std::vector<Request> requests;
    std::vector<std::unique_ptr<juce::Component>> dialogs;
    juce::PopupMenu lastMenu;
    std::vector<std::unique_ptr<TaskThread>> tasks;
    int completedTasks = 0;
    std::shared_ptr<bool> alive;
};
} // namespace vendril::test
