/*
 * Turns a sample URL into decoded audio, picking the source by the form of the text: the library,
 * an absolute file path, or a refusal. Requests become jobs on the preparation thread, and each
 * job is given this manager to work with. The library pointer is the state shared between threads,
 * so its reads and its reset go through libraryLock.
 */
#include "library/samples/VendrilSampleManager.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/database/VendrilSampleLibrary.h"
#include "library/files/RegularFileInputStream.h"
#include "library/samples/LibraryJobs.h"

namespace
{
const juce::String libraryScheme = "vendril:";
}

VendrilSampleManager::VendrilSampleManager (VendrilSampleLibrary* sampleLibrary, RenderCacheSettings settings)
    : SamplePoolManager (std::move (settings)), library (sampleLibrary)
{
}

VendrilSampleManager::~VendrilSampleManager()
{
    stopThreads();
}

void VendrilSampleManager::requestSample (const juce::String& url, SampleRenderJob::Ptr renderJob,
                                          SamplePreparationCallback* callback)
{
    getPreparationThread().addJob (new CacheLookupJob (url, std::move (renderJob), callback, *this), false);
}

void VendrilSampleManager::detachLibrary()
{
    const juce::ScopedLock hold (libraryLock);
    library = nullptr;
}

std::unique_ptr<juce::InputStream> VendrilSampleManager::openSampleStream (const juce::String& url)
{
    if (! url.startsWith (libraryScheme))
        return nullptr;

    // The lock spans createInputStream as well as the null test, so the library cannot be detached
    // between the two. It is released on return, before the decoder reads the stream.
    const juce::ScopedLock hold (libraryLock);
    return library != nullptr ? library->createInputStream (url) : nullptr;
}

DecodedAudio VendrilSampleManager::decodeSample (const juce::String& url)
{
    auto decoded = decodeUrl (url);
    // A failure is only logged here; the caller still gets the result with its error text.
    if (decoded.result != SampleJobResult::done)
        CategoryLogger ("VendrilSampleManager").log (CategoryLogger::warn, decoded.errorText);

    return decoded;
}

DecodedAudio VendrilSampleManager::decodeUrl (const juce::String& url)
{
    if (url.startsWith (libraryScheme))
        return decoder.decode (openSampleStream (url), url);
    // The null stream lets the decoder form the refusal, as it does for a library URL that yields
    // no stream.
    if (! juce::File::isAbsolutePath (url))
        return decoder.decode (nullptr, url);

    // A folder, FIFO or device is refused without being opened: reading a FIFO would hold this
    // thread, and with it every loop's preparation, for good.
    if (RegularFileInputStream::kindOf (url) == RegularFileInputStream::Kind::other)
        return { SampleJobResult::notFound, "The sample is not a regular file: " + url, {} };

    return decoder.decode (RegularFileInputStream::open (url), url);
}
