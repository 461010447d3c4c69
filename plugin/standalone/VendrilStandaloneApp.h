#pragma once

#include "plugin/standalone/JackMidiInput.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/** The Standalone's application: JUCE's Standalone window with the plug-in, its settings file
    where JUCE's own Standalone keeps it (~/.config/Vendril 2.settings, so a user's audio setup
    carries over), and, while the audio device is a JACK one, a JACK MIDI input port
    ("Vendril 2 MIDI:midi_in") that plays the keys as the MIDI devices do.

    Threads: everything here runs on the message thread; the MIDI input's own callback runs on
    JACK's process thread (see JackMidiInput). */
class VendrilStandaloneApp final : public juce::JUCEApplication,
                                   private juce::ChangeListener
{
public:
    VendrilStandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override;
    void shutdown() override;

    /** Saves the plug-in's state and quits once no modal component is left open (closing them
        can take a moment; it asks again until they are gone). */
    void systemRequestedQuit() override;

private:
    /** The audio device changed: opens the JACK MIDI input when the device is a JACK one and
        closes it otherwise. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<JackMidiInput> jackMidiInput;
};
