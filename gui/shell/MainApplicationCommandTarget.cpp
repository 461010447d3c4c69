/*
 * Turns command ids into the program's dialogs, userbank actions and web pages. getAllCommands and
 * getCommandInfo tell JUCE's command manager what exists, and perform dispatches an invoked id to
 * a helper. The helpers reach the user through the GUI holder's dialog service, which takes either
 * a component to show or a request with a callback. The userbank work happens inside those
 * callbacks, so perform can report a command as handled before the user has picked a file.
 */
#include "gui/shell/MainApplicationCommandTarget.h"

#include "gui/look/Palette.h"
#include "gui/shell/AboutBoxContent.h"
#include "gui/shell/setup/SetupDialogComponent.h"
#include "player/settings/VendrilSettings.h"
#include "player/userbank/UserbankActions.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
const char* const userbankPattern = "*.xml";

// Null marks an id that is not a main command; getCommandInfo relies on that to leave such ids
// alone. A new command needs a case here as well as in getAllCommands and perform.
const char* getShortName (juce::CommandID id)
{
    switch (id)
    {
        case MainApplicationCommandTarget::quit: return "Quit";
        case MainApplicationCommandTarget::audioSetup: return "Audio Setup";
        case MainApplicationCommandTarget::loadUserbank: return "Load Userbank";
        case MainApplicationCommandTarget::saveUserbank: return "Save Userbank";
        case MainApplicationCommandTarget::manageSoundbanks: return "Manage Soundbanks";
        case MainApplicationCommandTarget::setup: return "Setup";
        case MainApplicationCommandTarget::setupAudioTab: return "Setup (focus on audio tab)";
        case MainApplicationCommandTarget::getDemoSoundbanks: return "Get Demo Soundbanks";
        case MainApplicationCommandTarget::buySoundbanks: return "Buy Soundbanks Online";
        case MainApplicationCommandTarget::onlineManual: return "Online Manual";
        case MainApplicationCommandTarget::videoTutorials: return "Video Tutorials";
        case MainApplicationCommandTarget::about: return "About Vendril 2";
        case MainApplicationCommandTarget::showIntro: return "Show Intro";
        default: return nullptr;
    }
}

// The choosers' answers may come after the editor window that asked is gone: they reach only
// the player instance and the GUI holder, which outlive every dialog the holder's service shows.
void chooseUserbankToLoad (VendrilPlayerInstance& instance, ScreensPlayerGUI& gui)
{
    DialogService::FileRequest request;
    request.title = "Load userbank from XML file";
    request.folder = VendrilSettings::getInstance()->getUserbankFolder();
    request.patterns = userbankPattern;

    gui.getDialogService().chooseFile (request, [&instance, &gui] (const juce::File& file) {
        // An empty file means that nothing was chosen, so neither the undo history nor the
        // remembered folder changes.
        if (file == juce::File())
            return;

        auto& undo = instance.getUndoManager();
        // A transaction of its own makes this load one undo step, separate from whatever was
        // performed before it. The file name without extension goes into the step's name: Live.xml
        // gives Load Userbank 'Live'.
        undo.beginNewTransaction ("Load Userbank '" + file.getFileNameWithoutExtension() + "'");
        // The undo manager takes ownership of the action, so it must be allocated with new and not
        // kept or deleted here.
        undo.perform (new LoadUserbankAction (instance.getEngine(), file, gui.getUserbankWarnings()));
        VendrilSettings::getInstance()->setUserbankFolder (file.getParentDirectory());
    });
}

void saveUserbank (VendrilEngine& engine, const juce::File& file)
{
    // The action is performed directly on a temporary, not through the undo manager, so saving
    // adds no undo step.
    SaveUserbankAction (engine, file).perform();
    VendrilSettings::getInstance()->setUserbankFolder (file.getParentDirectory());
}

void chooseUserbankToSave (VendrilPlayerInstance& instance, ScreensPlayerGUI& gui)
{
    DialogService::FileRequest request;
    request.title = "Save userbank to XML file";
    request.folder = VendrilSettings::getInstance()->getUserbankFolder();
    request.patterns = userbankPattern;
    request.save = true;
    request.warnAboutOverwriting = true;

    auto& engine = instance.getEngine();
    gui.getDialogService().chooseFile (request, [&engine, &gui] (const juce::File& chosen) {
        if (chosen == juce::File())
            return;

        // The chooser has warned about the name as typed; a name that gets ".xml" here is asked
        // about when that file exists.
        const auto file = chosen.hasFileExtension ("xml") ? chosen : juce::File (chosen.getFullPathName() + ".xml");
        // The two are equal when the typed name already had the extension, in upper or lower case.
        // Typing Live gives Live.xml, and Live.txt gives Live.txt.xml; such a completed name is
        // written at once only if no such file exists.
        if (file == chosen || ! file.exists())
        {
            saveUserbank (engine, file);
            return;
        }

        // The lambda keeps its own copy of file, since this callback's locals may be gone by the
        // time the question is answered. The engine is held by reference and must outlive the
        // question.
        gui.getDialogService().askOkCancel (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                            "There's already a file called: " + file.getFullPathName()
                                                + "\n\nAre you sure you want to overwrite it?",
                                            "Overwrite", "Cancel", [&engine, file] (bool overwrite) {
                                                if (overwrite)
                                                    saveUserbank (engine, file);
                                            });
    });
}
} // namespace

void openWebPage (DialogService& dialogs, const juce::String& address)
{
    if (! dialogs.openUrl (juce::URL (address)))
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Failed to open default web browser",
                             "Please copy&paste the following URL to your browser: " + address.upToFirstOccurrenceOf ("?", false, false));
}

MainApplicationCommandTarget::MainApplicationCommandTarget (VendrilPlayerInstance& playerInstance, ScreensPlayerGUI& screens,
                                                            juce::AudioDeviceManager* devices)
    : instance (playerInstance),
      gui (screens),
      deviceManager (devices)
{
}

juce::String MainApplicationCommandTarget::getWebPageAddress (juce::CommandID commandID)
{
    switch (commandID)
    {
        case getDemoSoundbanks: return "https://quellmark.example.com/soundbanks/try?product=vendril2";
        case buySoundbanks: return "https://quellmark.example.com/shop/soundbanks?product=vendril2";
        // In a 64-bit build the query ends in version=2.6.6-x64.
        case onlineManual: return "https://quellmark.example.com/manuals/vendril2?version=" + getVersionString();
        case videoTutorials: return "https://quellmark.example.com/tutorials?product=vendril2";
        default: return {};
    }
}

void MainApplicationCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // These two ids are listed only for the Standalone, yet perform has cases for them either way.
    if (instance.getEngine().isStandalone())
        commands.addArray ({ audioSetup, quit });

    commands.addArray ({ loadUserbank, saveUserbank, manageSoundbanks, setup, setupAudioTab, getDemoSoundbanks, buySoundbanks,
                         onlineManual, videoTutorials, showIntro, about });
}

void MainApplicationCommandTarget::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (const auto* name = getShortName (commandID))
    {
        result.shortName = name;
        // With no flags set, JUCE treats the command as enabled and unticked.
        result.flags = 0;
    }
}

// True means the command was handled here, even when it had nothing to do, as with audioSetup
// without a device manager. False goes back only for ids outside the switch.
bool MainApplicationCommandTarget::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case quit:
            // Through the application's own quit request, so that the Standalone saves its state.
            if (auto* application = juce::JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
            return true;
        case audioSetup:
            showAudioSetup();
            return true;
        case loadUserbank:
            chooseUserbankToLoad (instance, gui);
            return true;
        case saveUserbank:
            chooseUserbankToSave (instance, gui);
            return true;
        case manageSoundbanks:
            showSoundbanks();
            return true;
        case setup:
        case setupAudioTab:
            // Both ids open the same window; the final argument is true for setupAudioTab alone.
            showSetupWindow (instance, gui.getDialogService(), gui.getVendrilMainComponent(), deviceManager, info.commandID == setupAudioTab);
            return true;
        case getDemoSoundbanks:
        case buySoundbanks:
        case onlineManual:
        case videoTutorials:
            openWebPage (gui.getDialogService(), getWebPageAddress (info.commandID));
            return true;
        case about:
            showAbout();
            return true;
        case showIntro:
            gui.getVendrilMainComponent().showTutorial (true);
            return true;
        default:
            return false;
    }
}

void MainApplicationCommandTarget::showAudioSetup()
{
    if (deviceManager == nullptr)
        return;

    // No audio inputs are offered and exactly two outputs are asked for. The flags then show the
    // MIDI input list, leave out the MIDI output selector, group channels as stereo pairs and keep
    // the advanced options visible without a button.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 0, 2, 2, true, false, true, false);
    selector->setSize (450, 250);

    DialogService::DialogRequest request;
    request.title = "Audio Settings";
    request.background = Palette::backgroundColour;
    // Ownership is handed over here, so the selector must be sized first and not used afterwards.
    gui.getDialogService().showDialog (std::move (selector), request);
}

void MainApplicationCommandTarget::showSoundbanks()
{
    auto page = std::make_unique<SoundbanksConfigComponent>();
    page->initialise (instance.getLibraryDatabase(), gui.getDialogService());
    page->setSize (650, 300);

    DialogService::DialogRequest request;
    request.title = "Manage Soundbanks";
    request.background = Palette::backgroundColour;
    request.resizable = true;
    request.resizeCorner = true;
    gui.getDialogService().showDialog (std::move (page), request);
}

void MainApplicationCommandTarget::showAbout()
{
    DialogService::DialogRequest request;
    request.background = juce::Colours::black;
    request.centreAround = &gui.getVendrilMainComponent();
    // The size comes from the AboutBoxContent constructor, so unlike the other two dialogs none is
    // set here.
    gui.getDialogService().showDialog (std::make_unique<AboutBoxContent>(), request);
}
