#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vendril::test
{
/** A fresh folder below the system's temporary folder, deleted with everything in it. The folder is
    created atomically under a unique name, so that tests running in parallel processes never share
    one (nor delete another's). */
class TemporaryFolder
{
public:
    TemporaryFolder() : folder (createUniqueFolder()) {}

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    static juce::File createUniqueFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("vendril-test-XXXXXX")
                        .getFullPathName()
                        .toStdString();

        if (mkdtemp (path.data()) == nullptr)
            throw std::runtime_error ("could not create a temporary folder from " + path);

        return juce::File (path);
    }

    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};
} // namespace vendril::test
