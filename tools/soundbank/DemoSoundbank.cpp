/*
 * Synthesises the samples of a demo soundbank and packs them into one archive. The pattern
 * functions return closures that map a channel and a sample index to a value, and the rendering
 * helper turns such a closure into WAV bytes of a whole number of beats. One table pairs each
 * archive path with a deferred render, so writing the archive and listing its paths share the same
 * order, and listing renders nothing.
 */
#include "tools/soundbank/DemoSoundbank.h"

#include "dsp/kernels/MathConstants.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

namespace vendril::tools
{
namespace
{
constexpr double sampleRate = 44100.0;

// Rounded to whole samples: 120 BPM gives 22050, and 128 BPM gives 20672 from 20671.875. Patterns
// and loop lengths both start from this value, so a loop ends exactly on a beat of its pattern.
int samplesPerBeat (double bpm) { return juce::roundToInt (sampleRate * 60.0 / bpm); }

// The decay is a time constant: after that many seconds the envelope has fallen to 1/e. The phase
// is frequency times the whole elapsed time, so a frequency that changes with the index bends the
// pitch further than its own values suggest.
float decayingSine (int index, double frequency, double decaySeconds)
{
    const auto t = index / sampleRate;
    return (float) (std::sin (twoPi<double> * frequency * t) * std::exp (-t / decaySeconds));
}

float noise (int index)
{
    // A fixed pseudo-random sequence, so that every generated archive is identical.
    auto x = (std::uint32_t) index * 747796405u + 2891336453u;
    x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
    // The 32-bit value is scaled by 2^32 to 0..1 and then stretched to -1..1.
    return (float) ((x >> 22u) ^ x) / 4294967296.0f * 2.0f - 1.0f;
}

SignalFunction drumPattern (double bpm)
{
    const auto beat = samplesPerBeat (bpm);
    return [=] (int, int i) {
        const auto inBeat = i % beat;
        // Integer halving: an odd beat length would let the hats run one sample early per beat.
        const auto inEighth = i % (beat / 2);
        // The frequency term starts at 115 Hz and falls towards 55 Hz as the beat goes on.
        const auto kick = decayingSine (inBeat, 55.0 + 60.0 * std::exp (-inBeat / 800.0), 0.12);
        const auto hat = noise (i) * (float) std::exp (-inEighth / 900.0) * 0.25f;
        // Sounds on every second beat, starting with beat 1 counted from 0. The offset of 7 reads
        // another stretch of the noise, so the snare isn't just a louder hat.
        const auto snare = ((i / beat) % 2 == 1) ? noise (i + 7) * (float) std::exp (-inBeat / 3000.0) * 0.4f : 0.0f;
        return 0.6f * kick + hat + snare;
    };
}

// Plays one note per eighth and starts the list again at its end, so the list must not be empty.
// Each note restarts at phase zero and is cut at the next eighth, even if its decay is longer.
SignalFunction notePattern (double bpm, std::vector<double> notes, double decaySeconds)
{
    const auto eighth = samplesPerBeat (bpm) / 2;
    return [=] (int channel, int i) {
        const auto step = (size_t) ((i / eighth) % (int) notes.size());
        // Channels other than the first are 0.3% sharp, for instance 220.66 Hz against 220 Hz,
        // which makes the two sides differ.
        const auto detune = channel == 0 ? 1.0 : 1.003;
        return 0.4f * decayingSine (i % eighth, notes[step] * detune, decaySeconds);
    };
}

SignalFunction sum (SignalFunction a, SignalFunction b)
{
    // Halving keeps the mix within -1 to 1 when both parts are. The parts are captured by copy
    // because the result outlives this call.
    return [=] (int channel, int i) { return 0.5f * (a (channel, i) + b (channel, i)); };
}

juce::MemoryBlock loop (double bpm, int beats, const SignalFunction& signal)
{
    return makeWavFile (samplesPerBeat (bpm) * beats, signal, sampleRate);
}

struct DemoSample
{
    const char* path;
    // Called only when the archive is written; each call renders the sample anew.
    std::function<juce::MemoryBlock()> make;
};

std::vector<DemoSample> demoSamples()
{
    const std::vector<double> aMinorBass { 55.0, 55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41 };
    const std::vector<double> aMinorChord { 220.0, 261.63, 329.63, 261.63 };
    const std::vector<double> cMajorLead { 523.25, 659.25, 783.99, 659.25, 587.33, 523.25 };
    // Shared by the mix and the bass stem, so both play the same line.
    const auto kitBass = notePattern (120.0, aMinorBass, 0.2);

    // The closures that use the note lists copy them, since they run after this function has
    // returned.
    return {
        { "Kit 120 A minor/01mix120_a_1.wav", [=] { return loop (120.0, 8, sum (drumPattern (120.0), kitBass)); } },
        { "Kit 120 A minor/02drm120_1.wav", [] { return loop (120.0, 8, drumPattern (120.0)); } },
        { "Kit 120 A minor/03bse120_a_1.wav", [=] { return loop (120.0, 8, kitBass); } },
        { "Kit 120 A minor/04pad120_a_1.wav", [=] { return loop (120.0, 8, notePattern (120.0, aMinorChord, 0.6)); } },
        { "Loops/01drm096_1.wav", [] { return loop (96.0, 4, drumPattern (96.0)); } },
        { "Loops/02syn128_C_1.wav", [=] { return loop (128.0, 8, notePattern (128.0, cMajorLead, 0.15)); } },
        { "Loops/03sub090_a_1.wav", [=] { return loop (90.0, 4, notePattern (90.0, aMinorBass, 0.4)); } },
        { "One Shots/01bda000_s_Kick.wav",
          [] { return makeWavFile (22050, [] (int, int i) { return 0.8f * decayingSine (i, 50.0 + 80.0 * std::exp (-i / 600.0), 0.15); }); } },
        { "One Shots/02sda000_s_Snare.wav",
          [] { return makeWavFile (22050, [] (int, int i) { return 0.5f * noise (i) * (float) std::exp (-i / 4000.0); }); } },
        { "One Shots/03hht000_s_Hat.wav",
          [] { return makeWavFile (8820, [] (int, int i) { return 0.3f * noise (i) * (float) std::exp (-i / 700.0); }); } },
    };
}
} // namespace

bool writeDemoSoundbank (const juce::File& file)
{
    SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Vendril 2 Demo", "House - Electronica", "1001-DEMO", "true");

    for (const auto& sample : demoSamples())
        writer.addFile (sample.path, sample.make());

    return writer.writeTo (file);
}

juce::StringArray getDemoSoundbankSamplePaths()
{
    juce::StringArray paths;
    for (const auto& sample : demoSamples())
        paths.add (sample.path);

    return paths;
}
} // namespace vendril::tools
