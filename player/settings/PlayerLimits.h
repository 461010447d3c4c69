#pragma once

/** Capacities and fixed numbers of the player, in one place. */
namespace PlayerLimits
{
/** Release jobs each loop's replace-sample event makes up front. A replaced sample waits in one
    until the preparation thread frees it; the thread takes a released job within one pass, so four
    cover replacements at every snap of a 1/16 grid while a long render keeps the thread busy for a
    few snaps. When all are taken the replacement waits for the loop's next snap. */
constexpr int releaseJobsPerLoop = 4;

/** The sample source looks at its pending changes every settleTimerMilliseconds and asks for a
    rendering once they have rested for more than settleMilliseconds. */
constexpr int settleTimerMilliseconds = 150;
constexpr int settleMilliseconds = 200;

/** The pre-render runs its chain in blocks of renderBlockSize samples at renderSampleRate; the
    engine within sees blocks of at most engineBlockSize (the chain's limiter). */
constexpr int renderBlockSize = 1024;
constexpr double renderSampleRate = 44100.0;
constexpr int engineBlockSize = 128;

/** A rendering fades in over engineBlockSize / 8 samples and out over engineBlockSize samples,
    hiding the engine's start from silence and its cut-off end. */
constexpr int renderFadeInSamples = engineBlockSize / 8;
constexpr int renderFadeOutSamples = engineBlockSize;

/** The prelisten decodes a sample whole into memory, so it refuses one longer than
    prelistenMaxSeconds at the file's rate. The rate counts at most prelistenMaxCountedRate, so
    that a header claiming an absurd rate cannot raise the cap: the largest buffer is
    600 s × 192000 Hz × 2 channels × 4 bytes ≈ 0.9 GB, and its frame count stays far below the
    int range of juce::AudioBuffer. */
constexpr double prelistenMaxSeconds = 600.0;
constexpr double prelistenMaxCountedRate = 192000.0;

/** The prelisten decodes in pieces of this many frames and looks for a stop request between
    them: at 44.1 kHz a piece is 0.37 s of sound and decodes in well under a millisecond from
    memory, so a stop never waits long. */
constexpr int prelistenDecodeFrames = 16384;

/** The prelisten loader sleeps at most this long between looks at its pending request. */
constexpr int prelistenLoaderWaitMilliseconds = 60000;

/** A rendered export waits at most exportPrepareMilliseconds for its copy of the loop to be
    prepared (decoded and rendered at the output tempo: a long sample through the slowest engine
    takes seconds), looking every exportPollMilliseconds, and then gives up with an error. */
constexpr int exportPrepareMilliseconds = 60000;
constexpr int exportPollMilliseconds = 20;

/** The kinds of loop work the master chain's rules hand to the audio thread (commit, switch every
    trigger off). Each kind waits at most once, so the request queue holds this many. */
constexpr int masterRequestKinds = 2;
} // namespace PlayerLimits
