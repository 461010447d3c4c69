#pragma once

/** What the prelisten needs of the master to play in time with it: the master tempo and where
    the master stands, in beats, as the first synced loop gives it. Read on the audio thread
    before a block; implementations neither allocate nor wait. */
class PrelistenMasterClock
{
public:
    virtual ~PrelistenMasterClock() = default;

    virtual double getMasterTempo() const noexcept = 0;
    virtual double getMasterPositionInBeats() const noexcept = 0;
};
