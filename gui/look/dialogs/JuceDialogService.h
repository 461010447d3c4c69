#pragma once

#include "gui/look/dialogs/DialogService.h"

#include <memory>

/** The dialog service on JUCE's asynchronous windows: alert windows in a modal state with a
    callback, pop-up menus shown asynchronously, choosers launched asynchronously, dialog windows
    launched asynchronously and progress windows whose thread completes on the message thread.
    Dialog windows and progress windows still open when it goes are closed with it (a progress
    window after its work has stopped). When a progress window closes, the windows it covered
    draw that area again at once. */
class JuceDialogService : public DialogService
{
public:
    JuceDialogService();
    ~JuceDialogService() override;

    void showMessage (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> onClosed) override;
    void askOkCancel (Icon icon, const juce::String& title, const juce::String& text, const juce::String& okText,
                      const juce::String& cancelText, std::function<void (bool)> onAnswer) override;
    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override;
    void chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> onChosen) override;
    void showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request) override;
    void askText (const juce::String& title, const juce::String& message, const juce::String& fieldName, const juce::String& initialText,
                  std::function<void (bool, const juce::String&)> onAnswer) override;
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult) override;
    void revealFile (const juce::File& file) override;
    bool openUrl (const juce::URL& address) override;
    /** Without a display (a host checking the plug-in headless) a task runs at once, windowless. */
    void runTask (ProgressTask task) override;
    bool runsTasksInTheBackground() const override;
    void stopAllTasks() override;

    /** Progress windows open now. */
    int getNumRunningTasks() const noexcept { return tasks.size(); }

private:
    class TaskWindow;

    void launchChooser (const FileRequest& request, int flags, std::function<void (const juce::FileChooser&)> onFinished);

    std::unique_ptr<juce::FileChooser> chooser;
    juce::OwnedArray<TaskWindow> tasks;
    juce::Array<juce::Component::SafePointer<juce::Component>> dialogs;

    // Answers that arrive after the service is gone are dropped.
    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceDialogService)
};
