#pragma once

#include "tests/support/TemporaryFolder.h"

#include <optional>

namespace vendril::test
{
/** Points HOME at a fresh temporary folder while it lives and restores it afterwards, so that
    code that keeps its files below the home folder (the settings file, the Documents folder)
    works in a folder of the test's own. Make it before the first use of such code (HOME is read
    when a path is resolved), and before any thread starts: setenv is not thread-safe. */
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;

        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous)
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    const juce::File& get() const noexcept { return folder.get(); }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    TemporaryFolder folder;
    std::optional<std::string> previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedHome)
};
} // namespace vendril::test
