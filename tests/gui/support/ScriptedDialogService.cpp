/*
 * Turns each dialog request into a log entry and, where one is due, an answer from the front of a
 * queue. Answers for callbacks are picked while the request is being made but delivered by a
 * posted message, whereas openUrl returns its answer directly. Posted lambdas hold a shared flag
 * that the destructor clears, and check it before they call back. Tasks run on threads of their
 * own, which post their completion to the message thread. The queue and the log have no lock, so
 * requests belong on one thread.
 */
#include "tests/gui/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace vendril::test
{
class ScriptedDialogService::TaskThread final : public juce::Thread, private ProgressTaskControl
{
public:
    TaskThread (ProgressTask progressTask, std::function<void (const juce::String&)> completion)
        : juce::Thread ("scripted task"),
          task (std::move (progressTask)),
          complete (std::move (completion))
    {
    }

    // Signals the thread and waits without a time limit, so run() has ended before task and
    // complete are destroyed. Work that never polls shouldExit holds up the destruction until it
    // finishes by itself.
    ~TaskThread() override { stopThread (-1); }

private:
    bool shouldExit() const override { return threadShouldExit(); }

    void run() override
    {
        const auto error = task.work (*this);
        // The completion is copied into the message because this object may be destroyed before
        // the message is delivered.
        juce::MessageManager::callAsync ([completion = complete, error] { completion (error); });
    }

    ProgressTask task;
    std::function<void (const juce::String&)> complete;
};

ScriptedDialogService::ScriptedDialogService() : alive (std::make_shared<bool> (true))
{
}

std::unique_ptr<DialogService> ScriptedDialogService::makeAnsweringNo()
{
    auto dialogs = std::make_unique<ScriptedDialogService>();
    dialogs->script (false);
    return dialogs;
}

ScriptedDialogService::~ScriptedDialogService()
{
    // The threads are joined first; completions they have already posted may still be queued, and
    // the cleared flag makes those return without touching the destroyed service.
    tasks.clear();
    *alive = false;
}

void ScriptedDialogService::script (Answer answer)
{
    answers.push_back (std::move (answer));
}

std::vector<ScriptedDialogService::Request> ScriptedDialogService::getRequests (const juce::String& kind) const
{
    std::vector<Request> found;
    for (const auto& request : requests)
        if (request.kind == kind)
            found.push_back (request);
    return found;
}

template <typename T>
T ScriptedDialogService::takeAnswer (const Request& request, T whenUnscripted)
{
    // An answer of another type counts as none and stays at the front: with 3 queued, a question
    // fails the test and gets false, and a following menu still takes the 3.
    if (answers.empty() || ! std::holds_alternative<T> (answers.front()))
    {
        ADD_FAILURE() << "unscripted " << request.kind << " \"" << request.title << "\": " << request.text;
        return whenUnscripted;
    }

    auto answer = std::get<T> (answers.front());
    answers.pop_front();
    return answer;
}

void ScriptedDialogService::showMessage (Icon, const juce::String& title, const juce::String& text, std::function<void()> onClosed)
{
    requests.push_back ({ "message", title, text, { "OK" } });
    if (onClosed != nullptr)
        juce::MessageManager::callAsync ([guard = alive, onClosed] {
            if (*guard)
                onClosed();
        });
}

template <typename T, typename Callback>
void ScriptedDialogService::answerLater (Request request, T whenUnscripted, Callback callback)
{
    requests.push_back (std::move (request));
    // Taken now rather than on delivery, so answers match the order of the requests. takeAnswer
    // adds no request, so the reference to the last one stays valid.
    auto answer = takeAnswer (requests.back(), whenUnscripted);
    juce::MessageManager::callAsync ([guard = alive, callback = std::move (callback), answer] {
        if (*guard)
            callback (answer);
    });
}

void ScriptedDialogService::askOkCancel (Icon, const juce::String& title, const juce::String& text, const juce::String& okText,
                                         const juce::String& cancelText, std::function<void (bool)> onAnswer)
{
    answerLater ({ "question", title, text, { okText, cancelText } }, false, std::move (onAnswer));
}

void ScriptedDialogService::chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen)
{
    answerLater ({ "chooser", request.title, request.folder.getFullPathName() + " " + request.patterns, {} }, juce::File(), std::move (onChosen));
}

void ScriptedDialogService::chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    answerLater ({ "chooser", request.title, request.folder.getFullPathName() + " " + request.patterns, {} }, std::vector<juce::File>(),
                 [onChosen = std::move (onChosen)] (const std::vector<juce::File>& files) {
                     onChosen (juce::Array<juce::File> (files.data(), (int) files.size()));
                 });
}

void ScriptedDialogService::showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request)
{
    Request logged { "dialog", request.title, content->getName(), {} };
    dialogs.push_back (std::move (content));
    // A dialog needs no script: without a callback, or with no int at the front, it is only logged
    // and the queue is left alone.
    if (request.onClosed != nullptr && ! answers.empty() && std::holds_alternative<int> (answers.front()))
        answerLater (std::move (logged), 0, request.onClosed);
    else
        requests.push_back (std::move (logged));
}

void ScriptedDialogService::askText (const juce::String& title, const juce::String& message, const juce::String& fieldName,
                                     const juce::String& initialText, std::function<void (bool, const juce::String&)> onAnswer)
{
    Request request { "text", title, message, { fieldName, initialText } };
    // A bool answers with the initial text or, for false, with an empty one; otherwise a string is
    // expected, and it is passed on with true.
    if (! answers.empty() && std::holds_alternative<bool> (answers.front()))
        answerLater (std::move (request), false, [onAnswer, initialText] (bool ok) { onAnswer (ok, ok ? initialText : juce::String()); });
    else
        answerLater (std::move (request), juce::String(), [onAnswer] (const juce::String& text) { onAnswer (true, text); });
}

void ScriptedDialogService::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult)
{
    juce::StringArray ids, items;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        ids.add (juce::String (item.getItem().itemID));
        items.add (item.getItem().text);
    }
    const auto* target = options.getTargetComponent();
    requests.push_back ({ "menu", target != nullptr ? target->getName() : juce::String(), ids.joinIntoString (" "), items });
    lastMenu = menu;
    const int itemId = takeAnswer (requests.back(), 0);
    juce::MessageManager::callAsync ([guard = alive, onResult, itemId] {
        if (*guard)
            onResult (itemId);
    });
}

void ScriptedDialogService::revealFile (const juce::File& file)
{
    requests.push_back ({ "reveal", {}, file.getFullPathName(), {} });
}

bool ScriptedDialogService::openUrl (const juce::URL& address)
{
    requests.push_back ({ "browser", {}, address.toString (true), {} });
    return takeAnswer (requests.back(), false);
}

void ScriptedDialogService::runTask (ProgressTask task)
{
    requests.push_back ({ "task", task.title, task.message, task.canCancel ? juce::StringArray ("Cancel") : juce::StringArray() });
    // The priority and the callback are read out before the task is moved into the thread object.
    const auto priority = task.priority;
    auto onComplete = std::move (task.onComplete);
    tasks.push_back (std::make_unique<TaskThread> (std::move (task), [this, guard = alive, onComplete] (const juce::String& error) {
        if (! *guard)
            return;
        // Counted before the callback, so a callback that reads the count finds its own task
        // included.
        ++completedTasks;
        if (onComplete != nullptr)
            onComplete (error);
    }));
    tasks.back()->startThread (priority);
}

void ScriptedDialogService::stopAllTasks()
{
    // Destroying the threads waits for each to end. The flag stays set, so completions already
    // posted can still run and be counted later.
    tasks.clear();
}
} // namespace vendril::test
