#pragma once

class CKelvaneProIf;
class CKelvaneProV3If;

/** The two engine families: CKelvaneProIf engines made by makeProEngine, CKelvaneProV3If engines
    made by makeV3Engine. */
enum class EngineFamily
{
    pro,
    v3
};

/** One time-stretch and pitch-shift engine of either family, owned: the handle makes it with its
    family's factory (makeProEngine, makeV3Engine) and destroys it with that family's destroy
    function when the handle is destroyed or made again. Everything that drives an engine goes
    through a handle, so the two families are bridged in this one place.

    Audio crosses as one pointer per channel to non-interleaved float samples; the stretch factor
    is output duration / input duration, the pitch factor output frequency / input frequency.
    Every operation forwards to the engine and returns its DspStatus codes; where the families
    answer differently, CKelvaneProIf and CKelvaneProV3If say how.

    Calling order: make; setFormantFactor and setStretchPitch whenever a factor changed; per output
    block setOutputBlockSize(outFrames), then process with exactly the reported number of input
    frames; flush until -1 at the end of the input; reset when playback restarts (then set the
    factors again); destroy the handle.

    Threading: single-threaded, as the engines are: the holder serialises every call. make, the
    destructor and move-assignment onto a handle that holds an engine allocate or free, so they never run on the audio thread; process, flush, reset, the setters
    and the queries never allocate.

    An empty handle (default-made, moved from, or after a refused make) holds no engine: only
    make, the move operations, isEmpty, getFamily and destruction may be used on it. */
class StretchEngineHandle
{
public:
    /** The smallest time factor V3 engines are made for unless make is told another: the player's. */
    static constexpr float v3MinimumFactor = 0.1f;

    /** An empty handle. */
    StretchEngineHandle() noexcept = default;

    /** Takes ownership of a Pro-family engine (null gives an empty handle); destroys it with
        destroyProEngine. */
    explicit StretchEngineHandle (CKelvaneProIf* adopted) noexcept;

    /** Takes ownership of a V3 engine from makeV3Engine (null gives an empty handle); destroys it
        with destroyV3Engine. */
    explicit StretchEngineHandle (CKelvaneProV3If* adopted) noexcept;

    /** Destroys the engine held. Frees; never call it on the audio thread. */
    ~StretchEngineHandle();

    /** Takes the other handle's engine; the other is left empty. */
    StretchEngineHandle (StretchEngineHandle&& other) noexcept;

    /** Destroys the engine held, then takes the other handle's; the other is left empty. */
    StretchEngineHandle& operator= (StretchEngineHandle&& other) noexcept;

    StretchEngineHandle (const StretchEngineHandle&) = delete;
    StretchEngineHandle& operator= (const StretchEngineHandle&) = delete;

    /** Destroys the engine `out` held, then makes an engine of `family` for output blocks of at
        most blockSize frames: for EngineFamily::pro a ProEngineMode, made by makeProEngine; for
        EngineFamily::v3 a V3EngineType with the smallest time factor minFactor, made by
        makeV3Engine. Returns that factory's status (its checks and their order are documented
        there); `out` holds the engine on DspStatus::ok and is empty otherwise. Allocates; never
        call it on the audio thread. */
    static int make (StretchEngineHandle& out, EngineFamily family, int mode, int blockSize, int channels, float sampleRate,
                     float minFactor = v3MinimumFactor);

    /** True when no engine is held. */
    bool isEmpty() const noexcept { return pro == nullptr && v3 == nullptr; }

    /** The family of the engine held (EngineFamily::pro for an empty handle). */
    EngineFamily getFamily() const noexcept { return v3 != nullptr ? EngineFamily::v3 : EngineFamily::pro; }

    /** The engine itself when it is of the Pro family, else null: for tests and tools that reach
        queries of one engine. The handle keeps ownership. */
    CKelvaneProIf* getProEngine() const noexcept { return pro; }

    /** The engine itself when it is a V3 engine, else null. The handle keeps ownership. */
    CKelvaneProV3If* getV3Engine() const noexcept { return v3; }

    /** Appends inFrames input frames and writes one output block of the size last set: 0 when it
        was written; otherwise the Pro family keeps the input and returns -1, the V3 engines refuse
        input below the frame need with DspStatus::badArgument. Never allocates. */
    int process (float** in, int inFrames, float** out);

    /** Input frames needed, beyond those already held, for the next output block (never negative). */
    int getFramesNeeded();

    /** Stores the output block size and returns the frame need; a refused size answers
        DspStatus::badArgument (Pro family, outside 1 .. 1024) or -1 (V3, above the creation size). */
    int setOutputBlockSize (int frames);

    /** An upper bound of the input frames one block needs at these factors (V3 engines: at every
        factor pair they take, whatever is passed); -1 when the factors are refused. */
    int getMaxFramesNeeded (float stretch, float pitch);

    /** Sets both factors: the pitch exactly, *stretch replaced by the nearest realisable stretch.
        A refused change (DspStatus::badArgument) keeps the factors in force. */
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition);

    /** Sets both factors: the stretch exactly, *pitch replaced by the realised pitch. A refused
        change (DspStatus::badArgument) keeps the factors in force. */
    int setStretchPitch (float stretch, float* pitch, bool keepPosition);

    /** Clears held audio, counters and positions. */
    int reset();

    /** Without new input, writes up to one output block of what is held: the block size when a
        full block was written, the smaller count when only that much remained, -1 when nothing did. */
    int flush (float** out);

    /** Output produced and not yet delivered, as the family counts it. */
    int getBufferedOutputFrames();

    /** Passes an option to the engine's core; DspStatus::optionRefused when it refuses it. */
    int setCoreOption (int option);

    /** Formant shift factor (1 = unchanged); a factor that is not a positive finite number is
        refused with DspStatus::badArgument. */
    int setFormantFactor (float factor);

    /** Spectral-envelope order, stated for 44100 Hz. */
    int setEnvelopeOrder (int order);

    /** Input position, in input frames, of the output delivered so far. */
    double getInputPosition();

    /** Two flags forwarded to a V3 engine's core; the Pro family has none and answers
        DspStatus::badArgument without a change. */
    int setCoreFlags (bool first, bool second);

private:
    template <typename Call>
    auto forward (Call&& call);

    void destroy() noexcept;

    CKelvaneProIf* pro = nullptr;
    CKelvaneProV3If* v3 = nullptr;
};
