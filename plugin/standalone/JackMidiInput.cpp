/*
 * Carries MIDI from a JACK port into a JUCE message collector. Construction loads the library,
 * resolves its functions and opens the client; a failure at any step leaves client null, which is
 * what isOpen and the destructor test. Once activated, the process thread reads port, sampleRate
 * and the collector, so these are set before activation.
 */
#include "plugin/standalone/JackMidiInput.h"

namespace
{
// The pointer type is deduced from the field passed in, so the compiler cannot notice a field
// whose signature differs from the library's.
template <typename Function>
bool lookUp (juce::DynamicLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (library.getFunction (name));
    return function != nullptr;
}
} // namespace

JackMidiInput::JackMidiInput (const juce::String& clientName, juce::MidiMessageCollector& target) : collector (target)
{
    if (library.open ("libjack.so.0") && loadFunctions())
        open (clientName);
}

JackMidiInput::~JackMidiInput()
{
    if (client != nullptr)
        jack.clientClose (client);
}

bool JackMidiInput::loadFunctions()
{
    // The chain stops at the first missing name and leaves the later pointers null; the
    // constructor then skips open, so none of them is called.
    return lookUp (library, "jack_client_open", jack.clientOpen) && lookUp (library, "jack_client_close", jack.clientClose)
           && lookUp (library, "jack_port_register", jack.portRegister) && lookUp (library, "jack_set_process_callback", jack.setProcessCallback)
           && lookUp (library, "jack_activate", jack.activate) && lookUp (library, "jack_get_sample_rate", jack.getSampleRate)
           && lookUp (library, "jack_port_get_buffer", jack.portGetBuffer) && lookUp (library, "jack_midi_get_event_count", jack.midiGetEventCount)
           && lookUp (library, "jack_midi_event_get", jack.midiEventGet);
}

void JackMidiInput::open (const juce::String& clientName)
{
    jack_status_t status {};
    auto* opened = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (opened == nullptr)
        return;

    sampleRate = (double) jack.getSampleRate (opened);
    port = jack.portRegister (opened, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    collector.ensureStorageAllocated (collectorBytes);
    // Activation comes last because callbacks may start at once, and process divides by sampleRate
    // and uses port without checking either.
    if (port == nullptr || sampleRate <= 0.0 || jack.setProcessCallback (opened, processCallback, this) != 0 || jack.activate (opened) != 0)
    {
        jack.clientClose (opened);
        port = nullptr;
        return;
    }
    client = opened;
}

int JackMidiInput::processCallback (jack_nframes_t numFrames, void* self)
{
    static_cast<JackMidiInput*> (self)->process (numFrames);
    return 0;
}

void JackMidiInput::process (jack_nframes_t numFrames)
{
    // JACK's port buffer is valid for the current cycle only, so it is fetched anew each time.
    auto* buffer = jack.portGetBuffer (port, numFrames);
    if (buffer == nullptr)
        return;

    // The collector places a message by its time stamp on the clock of
    // Time::getMillisecondCounterHiRes, in seconds; an event keeps its offset in the cycle.
    const auto cycleStart = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto count = jack.midiGetEventCount (buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        if (jack.midiEventGet (&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;

        const auto status = event.buffer[0];
        // Keeps status bytes 0x80 to 0xef: a note-on 0x90 passes, a clock 0xf8 or a stray data
        // byte 0x40 does not.
        if (status < 0x80 || status >= 0xf0)
            continue;

        // event.time counts frames from the cycle's start: frame 240 at 48000 Hz is stamped 0.005
        // s after cycleStart.
        collector.addMessageToQueue (juce::MidiMessage (event.buffer, (int) event.size, cycleStart + event.time / sampleRate));
    }
}
