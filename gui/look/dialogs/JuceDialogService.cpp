/*
 * Turns requests for dialogs into asynchronous JUCE windows and hands their answers back through
 * callbacks. The callbacks given to alert boxes, choosers, dialog windows and menus hold a copy of
 * the shared alive flag and test it before they call on, so one that fires late finds valid memory
 * even after the service is destroyed. Progress tasks take another path: tasks owns a window per
 * running task, the work runs on that window's thread, and completion on the message thread
 * removes the window before the caller's onComplete runs. Dialog windows delete themselves on
 * closing, so they are tracked by safe pointers only.
 */
#include "gui/look/dialogs/JuceDialogService.h"

#include "gui/look/dialogs/ProgressUpdater.h"

/** One progress task: a JUCE progress window whose thread runs the work. The bar is fed from the
    control's progress by a ProgressUpdater; on completion the window tells the service, which
    deletes it. */
class JuceDialogService::TaskWindow final : public juce::ThreadWithProgressWindow, private ProgressTaskControl
{
public:
    // The base class reads progressTask before it is moved into the member; from then on only task
    // holds the values, which is why the body takes the message from there.
    TaskWindow (JuceDialogService& owningService, ProgressTask progressTask)
        : ThreadWithProgressWindow (progressTask.title, progressTask.showsProgressBar, progressTask.canCancel),
          service (owningService),
          task (std::move (progressTask)),
          updater (ProgressTaskControl::progress, [this] (double value) { setProgress (value); })
    {
        setStatusMessage (task.message);
    }

    // Signals the thread to exit and waits without a time limit, because run still uses task and
    // error, which are destroyed right after this body.
    ~TaskWindow() override { stopThread (-1); }

private:
    // Turns true once the thread has been told to stop, by a cancel or by the destructor. The work
    // has to poll it to end early.
    bool shouldExit() const override { return threadShouldExit(); }

    void run() override { error = task.work (*this); }

    // JUCE calls this on the message thread once the thread has ended, so error can be read
    // without a lock. After a cancel the work's own result is dropped in favour of cancelledText.
    void threadComplete (bool userPressedCancel) override
    {
        // removeObject deletes this window, so whatever is needed later is first taken into
        // locals; redrawWindowsUnder is static for the same reason.
        const auto onComplete = std::move (task.onComplete);
        const auto result = userPressedCancel ? juce::String (cancelledText) : error;
        const auto uncovered = getAlertWindow()->getScreenBounds();
        service.tasks.removeObject (this);
        redrawWindowsUnder (uncovered);

        if (onComplete != nullptr)
            onComplete (result);
    }

    /** The windows the progress window covered draw that area again now. Their own contents are
        not kept by the window system: where it leaves the old pixels until it asks for a redraw,
        and that request can lie unread until the next input event (the X11 connection reads it
        while it closes the window), the progress window would stay in sight. */
    static void redrawWindowsUnder (juce::Rectangle<int> screenArea)
    {
        auto& desktop = juce::Desktop::getInstance();
        // getLocalArea with a null source converts from screen coordinates: without scaling, the
        // area (300, 200, 400, 150) becomes (200, 150, 400, 150) in a window at (100, 50). Parts
        // outside the window are clipped by repaint.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->isShowing())
                window->repaint (window->getLocalArea (nullptr, screenArea));
    }

    JuceDialogService& service;
    ProgressTask task;
    ProgressUpdater updater;
    juce::String error;
};

JuceDialogService::JuceDialogService() = default;

// The flag is cleared first, so callbacks set off by deleting the dialogs do nothing. Entries
// whose window has already closed are null, and deleting null has no effect.
JuceDialogService::~JuceDialogService()
{
    *alive = false;
    for (auto& dialog : dialogs)
        delete dialog.getComponent();
}

void JuceDialogService::showMessage (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> onClosed)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([guard = alive, onClosed] (int) {
                                                if (*guard && onClosed != nullptr)
                                                    onClosed();
                                            }));
}

// onAnswer must hold a function, as it is called without the null test that showMessage makes.
void JuceDialogService::askOkCancel (Icon icon, const juce::String& title, const juce::String& text, const juce::String& okText,
                                     const juce::String& cancelText, std::function<void (bool)> onAnswer)
{
    juce::AlertWindow::showOkCancelBox (icon, title, text, okText, cancelText, nullptr,
                                        juce::ModalCallbackFunction::create ([guard = alive, onAnswer] (int result) {
                                            if (*guard)
                                                onAnswer (result != 0);
                                        }));
}

void JuceDialogService::launchChooser (const FileRequest& request, int flags, std::function<void (const juce::FileChooser&)> onFinished)
{
    // The chooser must outlive launchAsync, so a member keeps it. A new request replaces, and so
    // destroys, the previous one.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.folder, request.patterns);
    // The caller's flags say what can be selected; the mode is added here. A save request from
    // chooseFile with the overwrite warning ends up as canSelectFiles, saveMode and
    // warnAboutOverwriting.
    flags |= request.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode;
    if (request.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [guard = alive, onFinished] (const juce::FileChooser& finished) {
        if (*guard)
            onFinished (finished);
    });
}

void JuceDialogService::chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen)
{
    launchChooser (request, request.choosesFolder ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles,
                   [onChosen] (const juce::FileChooser& finished) { onChosen (finished.getResult()); });
}

void JuceDialogService::chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    launchChooser (request, juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems,
                   [onChosen] (const juce::FileChooser& finished) { onChosen (finished.getResults()); });
}

void JuceDialogService::showDialog (std::unique_ptr<juce::Component> content, const DialogRequest& request)
{
    juce::DialogWindow::LaunchOptions options;
    // Ownership passes from the unique_ptr to the options and on to the launched window.
    options.content.setOwned (content.release());
    options.dialogTitle = request.title;
    options.dialogBackgroundColour = request.background;
    options.escapeKeyTriggersCloseButton = request.escapeKeyCloses;
    options.resizable = request.resizable;
    options.useBottomRightCornerResizer = request.resizeCorner;
    options.componentToCentreAround = request.centreAround;

    // Drops the entries of windows that have closed since, so the array doesn't grow with each
    // dialog shown.
    dialogs.removeAllInstancesOf (nullptr);
    auto* window = options.launchAsync();
    dialogs.add (window);

    // The callback can be attached only because launchAsync has already made the window modal; for
    // a component that isn't modal, JUCE discards it.
    if (request.onClosed != nullptr)
        juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (
                                                                                [guard = alive, onClosed = request.onClosed] (int result) {
                                                                                    if (*guard)
                                                                                        onClosed (result);
                                                                                }));
}

void JuceDialogService::askText (const juce::String& title, const juce::String& message, const juce::String& fieldName,
                                 const juce::String& initialText, std::function<void (bool, const juce::String&)> onAnswer)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon);
    // The field is looked up again by this name, for its colour here and for its text in the
    // callback.
    window->addTextEditor (fieldName, initialText);
    window->getTextEditor (fieldName)->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    window->addButton ("Ok", 1);
    window->addButton ("Cancel", 0);

    // The window still exists when its modal state ends: it is deleted after the callback.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([guard = alive, window, fieldName, onAnswer] (int result) {
                                 // Only the "Ok" button returns 1; "Cancel" and the escape key
                                 // give 0. The text is passed on in both cases, so the receiver
                                 // has to check ok first.
                                 if (*guard)
                                     onAnswer (result == 1, window->getTextEditorContents (fieldName));
                             }),
                             true);
}

void JuceDialogService::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult)
{
    // showMenuAsync isn't const, so it is called on a temporary copy of the caller's menu.
    juce::PopupMenu (menu).showMenuAsync (options, [guard = alive, onResult] (int itemId) {
        if (*guard)
            onResult (itemId);
    });
}

void JuceDialogService::revealFile (const juce::File& file)
{
    file.revealToUser();
}

bool JuceDialogService::openUrl (const juce::URL& address)
{
    return address.launchInDefaultBrowser();
}

bool JuceDialogService::runsTasksInTheBackground() const
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void JuceDialogService::runTask (ProgressTask task)
{
    if (! runsTasksInTheBackground())
    {
        // The qualified name calls the base version directly; an unqualified call would come back
        // to this override and recurse.
        ProgressTaskRunner::runTask (std::move (task));
        return;
    }

    // Read before the move below, which leaves task without dependable contents. The window joins
    // tasks before its thread starts, as threadComplete deletes it by removing it from there.
    const auto priority = task.priority;
    tasks.add (new TaskWindow (*this, std::move (task)))->launchThread (priority);
}

// Blocks until the work of each open task has returned, through the wait in ~TaskWindow. The
// windows go without threadComplete, so their onComplete isn't called.
void JuceDialogService::stopAllTasks()
{
    tasks.clear();
}
