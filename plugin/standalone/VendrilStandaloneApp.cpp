/*
 * Runs the Standalone from settings to shutdown. The constructor says where the settings live,
 * initialise builds the window from them and starts listening to its device manager, and each
 * device change opens or closes the JACK MIDI input. Shutdown takes this apart in reverse, since
 * the input feeds a collector inside the window's holder.
 */
#include "plugin/standalone/VendrilStandaloneApp.h"

namespace
{
// Compared as text with JUCE's name for its JACK device type, so it must match exactly.
const char* const jackDeviceType = "JACK";
} // namespace

VendrilStandaloneApp::VendrilStandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    appProperties.setStorageParameters (options);
}

const juce::String VendrilStandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String VendrilStandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void VendrilStandaloneApp::initialise (const juce::String&)
{
    // The final false leaves the settings owned by appProperties, which therefore has to outlive
    // the window.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false);
    mainWindow->getPluginHolder()->deviceManager.addChangeListener (this);
    // A device opened while the window was being built may have been announced before the listener
    // was added, so the first check is made by hand.
    changeListenerCallback (nullptr);
    mainWindow->setVisible (true);
}

void VendrilStandaloneApp::shutdown()
{
    // The MIDI input feeds the holder's player: it goes first.
    jackMidiInput.reset();
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->deviceManager.removeChangeListener (this);
    mainWindow.reset();
    // Saved last, so that settings changed while the window closes are written too.
    appProperties.saveIfNeeded();
}

void VendrilStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The retry looks the application up again instead of capturing this, so a callback that
        // fires after it has gone does nothing.
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

void VendrilStandaloneApp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* holder = mainWindow->getPluginHolder();
    // The manager can name JACK as its type with no device open, hence the null test.
    const bool onJack = holder->deviceManager.getCurrentAudioDevice() != nullptr
                        && holder->deviceManager.getCurrentAudioDeviceType() == jackDeviceType;
    // An open input is kept across further JACK changes; one that failed to open is tried again at
    // the next change.
    if (! onJack)
        jackMidiInput.reset();
    else if (jackMidiInput == nullptr || ! jackMidiInput->isOpen())
        jackMidiInput = std::make_unique<JackMidiInput> (getApplicationName() + " MIDI", holder->player.getMidiMessageCollector());
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VendrilStandaloneApp();
}
