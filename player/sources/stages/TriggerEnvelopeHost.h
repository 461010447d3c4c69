#pragma once

/** What the trigger envelope needs of its loop. Every call comes from the thread that switches the
    loop's trigger or renders it, which in the player is the audio thread: no allocation, no lock. */
class TriggerEnvelopeHost
{
public:
    virtual ~TriggerEnvelopeHost() = default;

    /** The samples played since the loop was last started ("samplesPlayedInLoop"). */
    virtual int getSamplesPlayedInLoop() const = 0;

    /** Starts that count again at 0, without notifying anyone. */
    virtual void resetSamplesPlayed() = 0;

    /** Exchanges the loop's release-pending flag; returns the previous value. */
    virtual bool setReleasePending (bool pending) = 0;

    /** Records the trigger state the loop now stands in, so that a request for it is not
        forwarded again. */
    virtual void setEnvelopeTriggerState (int state, float velocity) = 0;

    /** The loop's chain mixes no crossfade into the segment that follows. */
    virtual void skipChainCrossfade() = 0;

    /** Tells the engine's trigger synchronisation that the trigger went on or off. True when the
        loop may start at once (always for a loop without an engine); false when it waits for the
        next synchronisation point. */
    virtual bool registerTrigger (bool on) = 0;

    /** The loop starts at a synchronisation point: the engine re-synchronises the loops with this
        one restarting. Nothing for a loop without an engine. */
    virtual void resyncForStart() = 0;
};
