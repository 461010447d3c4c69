#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace vendril::test
{
/** A fresh folder below the system's temporary folder, deleted with everything in it. The folder
    is made atomically under a random name, so that test processes running in parallel never
    share one. */
class TemporaryFolder
{
public:
    TemporaryFolder() : folder (makeUniqueFolder()) {}

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vendril-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            return {};

        return juce::File (juce::String (pattern));
    }

    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};
} // namespace vendril::test
