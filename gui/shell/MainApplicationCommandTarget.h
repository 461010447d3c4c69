#pragma once

#include "gui/shell/ScreensPlayerGUI.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** The program's main commands: userbank load and save, the soundbank and setup windows, the
    publisher's web pages, the about box and the introduction; in the Standalone also the audio
    setup and quitting. The search for a main command ends here. Message thread. */
class MainApplicationCommandTarget : public juce::ApplicationCommandTarget
{
public:
    enum CommandIds
    {
        quit = 20001,
        audioSetup = 20002,
        loadUserbank = 20003,
        saveUserbank = 20004,
        manageSoundbanks = 20005,
        setup = 20006,
        setupAudioTab = 20007,
        getDemoSoundbanks = 20008,
        buySoundbanks = 20009,
        onlineManual = 20010,
        videoTutorials = 20011,
        about = 20012,
        showIntro = 20013
    };

    /** devices is the Standalone's audio device manager, null in a plug-in. */
    MainApplicationCommandTarget (VendrilPlayerInstance& instance, ScreensPlayerGUI& gui, juce::AudioDeviceManager* devices);

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** The address of a web page command (20008 to 20011), empty for any other id. */
    static juce::String getWebPageAddress (juce::CommandID commandID);

private:
    void showAudioSetup();
    void showSoundbanks();
    void showAbout();

    VendrilPlayerInstance& instance;
    ScreensPlayerGUI& gui;
    juce::AudioDeviceManager* const deviceManager;
};

/** Asks the default web browser to open the address; when it cannot be started, tells the user
    to copy the address (without its query) into a browser. */
void openWebPage (DialogService& dialogs, const juce::String& address);
