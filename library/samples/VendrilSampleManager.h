#pragma once

#include "library/samples/SampleDecoder.h"
#include "library/samples/SamplePoolManager.h"

class VendrilSampleLibrary;

/** The player engine's sample manager: the pool and its threads, the library through which it
    opens "vendril:" sample URLs, and the requests of the loops for rendered samples.

    Threads: requestSample and detachLibrary on the message thread, openSampleStream and
    decodeSample on the preparation thread. libraryLock is held only while the library is asked
    for a stream, so after detachLibrary has returned no job reaches the library again. */
class VendrilSampleManager : public SamplePoolManager
{
public:
    /** library may be null: then only absolute file paths open. */
    VendrilSampleManager (VendrilSampleLibrary* library, RenderCacheSettings settings);

    /** Stops the threads before the library pointer and the decoder go. */
    ~VendrilSampleManager() override;

    /** Queues a CacheLookupJob at the back: the requester hears of a cached rendering through
        callback; otherwise the sample is decoded, installed in renderJob and renderJob queued. */
    void requestSample (const juce::String& url, SampleRenderJob::Ptr renderJob, SamplePreparationCallback* callback);

    /** Forgets the library; waits while a job is asking it for a stream. */
    void detachLibrary();

    /** A stream over a "vendril:" URL's audio from the library; null when detached or missing. */
    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url);

    /** Decodes the audio of a "vendril:" URL, or of an absolute path of a regular file (opened
        by RegularFileInputStream, so a folder, FIFO or device is refused at once as not found,
        with its own text); any other text is refused as not found. */
    DecodedAudio decodeSample (const juce::String& url);

private:
    DecodedAudio decodeUrl (const juce::String& url);

    juce::CriticalSection libraryLock;
    VendrilSampleLibrary* library; // guarded by libraryLock
    SampleDecoder decoder; // preparation thread only
};
