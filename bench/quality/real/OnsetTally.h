#pragma once

#include "bench/quality/real/RecordedOnsetDetector.h"

#include <vector>

namespace vendril::quality
{
/** Compares the onsets found in a stretched output with where the input's onsets belong (input
    time x stretch, or where the detector reads an ideal stretch's onset), and tells which misses
    are the engine's.

    A miss is the engine's only where the detector finds the hit in a varispeed of the input: the
    input played `stretch` times as long, as a tape at another speed, which puts every onset
    exactly where it belongs with the same content, the ideal stretch for timing. A hit whose rise
    barely clears the detector's threshold in the input can fall under it once the time scale
    changes: a roll squeezed at factors below 1 puts its hits within the detector's context of each
    other, and at factors above 1 the preceding hit's decay fills more of that context. Such a hit
    is lost in the varispeed too: that is the measure's limit, not the engine's fault. A shift up
    by a pitch factor p moves what the input holds above Nyquist / p past Nyquist, so an ideal
    shift has none of it, and the varispeed leaves it out: a bright hi-hat shifted up by 7
    semitones keeps little of its energy, and its hit may rise too little to be found.

    The varispeed also tells where an onset is placed right. A hit an engine keeps at the input's
    pace reads at input time x stretch; a rise it stretches with the rest reads where the
    varispeed's does. Over a rise slower than the detector's windows the two readings differ
    (the windows span another part of the longer or shorter rise), and both are an ideal
    engine's output: an onset's timing error is its distance from the span between them.

    A hit whose rise clears the threshold in the varispeed by less than `knifeEdgeDb` stands at
    the same edge whatever the time scale: an output that keeps it within the level the goals
    allow may lose it, and a shift, which lays a tone's periods under the hit at other places
    than the varispeed does, moves the ripple those periods leave in the detector's windows by
    about as much. Its miss is the measure's limit too.

    The same knife-edge works the other way: a hit the sequencer placed whose rise in the input
    stays just under the threshold can clear it in the output. An output onset there is that hit,
    not an extra event, and is counted apart from the extras. So is an output onset where the
    varispeed has one the input has not: a swell that the squeeze steepens past the threshold, or
    two strokes that the stretch moves apart past the detector's refractory time, are an ideal
    stretch's onsets.

    The detector's gate has the same edge. Sound that rises out of silence only to about the gate
    (a recording's noise floor before the first word, 45 dB under the speech) is an onset in one
    signal and none in another whose level differs by a tenth of a dB. So an onset whose windows
    clear the gate by less than `knifeEdgeDb`, in the varispeed or in the output, is the
    measure's limit too: its miss is not the engine's, an extra there is counted apart, and it
    takes no hit's place from a firm onset (pre-echo rising to the gate a few ms ahead of a hit is
    not read as the hit). */
class OnsetTally
{
public:
    struct Counts
    {
        /** Placed onsets that lie within the output (the output is stretch x input long). */
        int expected = 0;
        int found = 0;
        int missed = 0;
        /** The misses the varispeed misses too, or finds at the detector's edge (its rise or its
            gate). */
        int missedInReference = 0;
        /** Output onsets that match no input onset. */
        int extra = 0;
        /** The extras at the detector's edge: at a placed hit it passed over in the input, where
            the varispeed has an onset the input has not, or clearing its gate by less than
            knifeEdgeDb. */
        int extraAtEdges = 0;
        /** Each found placed onset's distance from where it belongs, in ms: negative when early. */
        std::vector<double> offsetsMs;
        /** The input time of each onset in offsetsMs, in seconds. */
        std::vector<double> offsetOnsetSeconds;
    };

    /** The level the goals allow an output to move by, in dB. */
    static constexpr double knifeEdgeDb = RecordedOnsetDetector::gateEdgeDb;

    explicit OnsetTally (double sampleRate);

    /** `inputOnsets` are every onset detected in `input`; `placed` tells which of them lie where a
        hit was placed, the ones demanded of the output; `unheardHits` are the placed hits (input
        seconds) where the detector found no onset in the input. */
    Counts count (const std::vector<double>& output, const std::vector<double>& input, const std::vector<double>& inputOnsets,
                  const std::vector<bool>& placed, const std::vector<double>& unheardHits, double stretch, double pitch) const;

    /** The input played `stretch` times as long by linear interpolation, which is enough for the
        detector's power over 4 ms windows. */
    static std::vector<double> varispeed (const std::vector<double>& input, double stretch);

    /** The input without what a shift up by `pitch` moves past Nyquist (unchanged for a pitch
        factor of 1 or below), through a cosine slope `slopeHz` wide below that edge. */
    std::vector<double> withoutShiftedPastNyquist (const std::vector<double>& input, double pitch) const;
    static constexpr double slopeHz = 1000.0;

private:
    double sampleRate;
    RecordedOnsetDetector detector;
};
} // namespace vendril::quality
