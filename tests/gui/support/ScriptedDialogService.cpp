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

    ~TaskThread() override { stopThread (-1); }

private:
    bool shouldExit() const override { return threadShouldExit(); }

    void run() override
    {
        const auto error = task.work (*this);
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
    tasks.clear();
    *alive = false;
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

void ScriptedDialogService::askOkCancel (Icon, const juce::String& title, const juce::String& text, const juce::String& okText,
                                         const juce::String& cancelText, std::function<void (bool)> onAnswer)
{
    requests.push_back ({ "question", title, text, { okText, cancelText } });
    const bool ok = takeAnswer (requests.back(), false);
    juce::MessageManager::callAsync ([guard = alive, onAnswer, ok] {
        if (*guard)
            onAnswer (ok);
    });
}

void ScriptedDialogService::chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen)
{
    requests.push_back ({ "chooser", request.title, request.folder.getFullPathName() + " " + request.patterns, {} });
    const auto file = takeAnswer (requests.back(), juce::File());
    juce::MessageManager::callAsync ([guard = alive, onChosen, file] {
        if (*guard)
            onChosen (file);
    });
}

void ScriptedDialogService::showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request)
{
    requests.push_back ({ "dialog", request.title, content->getName(), {} });
    dialogs.push_back (std::move (content));
}

bool ScriptedDialogService::openUrl (const juce::URL& address)
{
    requests.push_back ({ "browser", {}, address.toString (true), {} });
    return takeAnswer (requests.back(), false);
}

void ScriptedDialogService::runTask (ProgressTask task)
{
    requests.push_back ({ "task", task.title, task.message, task.canCancel ? juce::StringArray ("Cancel") : juce::StringArray() });
    const auto priority = task.priority;
    auto onComplete = std::move (task.onComplete);
    tasks.push_back (std::make_unique<TaskThread> (std::move (task), [this, guard = alive, onComplete] (const juce::String& error) {
        if (! *guard)
            return;
        ++completedTasks;
        if (onComplete != nullptr)
            onComplete (error);
    }));
    tasks.back()->startThread (priority);
}

void ScriptedDialogService::stopAllTasks()
{
    tasks.clear();
}
} // namespace vendril::test
