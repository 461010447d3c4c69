#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>
#include <jack/midiport.h>

/** A JACK MIDI input for the Standalone: a JACK client of its own with one MIDI input port,
    "midi_in", whose channel messages go to a MIDI message collector (the one that feeds the
    processor). JUCE's JACK device carries audio only; this is how MIDI from other JACK clients
    reaches the Standalone when it plays on JACK.

    libjack is loaded at run time, as JUCE's JACK device loads it, so that the Standalone starts
    on a machine without it. The client joins a running server and never starts one.

    Threads: made and destroyed on the message thread; the JACK server's process thread calls
    the process callback between the two (closing the client waits for a running callback). */
class JackMidiInput
{
public:
    /** Bytes of MIDI the collector holds before it has to grow; reserved up front so that the
        process callback does not allocate. */
    static constexpr size_t collectorBytes = 4096;

    /** Opens the client (named clientName) and its port on the running JACK server and starts
        passing messages to the collector, which must outlive this object. Stays closed (and
        passes nothing) when libjack or a server is missing. Allocates; message thread only. */
    JackMidiInput (const juce::String& clientName, juce::MidiMessageCollector& collector);

    /** Closes the client; no message reaches the collector afterwards. Message thread only. */
    ~JackMidiInput();

    /** True while the client is open and its port takes MIDI. */
    bool isOpen() const noexcept { return client != nullptr; }

private:
    /** The libjack functions the input uses, looked up in the loaded library. */
    struct JackFunctions
    {
        jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
        int (*clientClose) (jack_client_t*) = nullptr;
        jack_port_t* (*portRegister) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
        int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
        int (*activate) (jack_client_t*) = nullptr;
        jack_nframes_t (*getSampleRate) (jack_client_t*) = nullptr;
        void* (*portGetBuffer) (jack_port_t*, jack_nframes_t) = nullptr;
        uint32_t (*midiGetEventCount) (void*) = nullptr;
        int (*midiEventGet) (jack_midi_event_t*, void*, uint32_t) = nullptr;
    };

    bool loadFunctions();
    void open (const juce::String& clientName);
    static int processCallback (jack_nframes_t numFrames, void* self);

    /** Passes the cycle's channel messages to the collector. Never allocates: a channel message
        (at most three bytes) lives inside its MidiMessage, and the collector's storage is
        reserved; system exclusive and real-time bytes are dropped. JACK's process thread. */
    void process (jack_nframes_t numFrames);

    juce::MidiMessageCollector& collector;
    juce::DynamicLibrary library;
    JackFunctions jack;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
