#include "library/samples/VendrilSampleManager.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/database/VendrilSampleLibrary.h"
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

    const juce::ScopedLock hold (libraryLock);
    return library != nullptr ? library->createInputStream (url) : nullptr;
}

DecodedAudio VendrilSampleManager::decodeSample (const juce::String& url)
{
    std::unique_ptr<juce::InputStream> stream;
    if (url.startsWith (libraryScheme))
        stream = openSampleStream (url);
    else if (juce::File::isAbsolutePath (url) && juce::File (url).existsAsFile())
        stream = juce::File (url).createInputStream();

    auto decoded = decoder.decode (std::move (stream), url);
    if (decoded.result != SampleJobResult::done)
        CategoryLogger ("VendrilSampleManager").log (CategoryLogger::warn, decoded.errorText);

    return decoded;
}
