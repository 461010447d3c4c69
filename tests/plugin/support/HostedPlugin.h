#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace vendril::test
{
/** One plug-in format as a host sees it: JUCE's format, how it names the built binary, and the
    folder it has to search first (LV2 finds plug-ins by URI among the bundles it has loaded). */
struct HostedFormat
{
    const char* formatName;
    const char* identifier;
    const char* folderToSearch;
};

inline void PrintTo (const HostedFormat& format, std::ostream* stream)
{
    *stream << format.formatName;
}

/** A built plug-in loaded through JUCE's hosting classes, as a JUCE-based host loads it. */
class HostedPlugin
{
public:
    /** Finds the one plug-in of the format; otherwise describes what failed. */
    bool find (const HostedFormat& hosted, juce::String& error)
    {
        formats.addDefaultFormats();

        for (auto* candidate : formats.getFormats())
            if (candidate->getName() == hosted.formatName)
                format = candidate;

        if (format == nullptr)
        {
            error = juce::String ("JUCE was built without hosting for ") + hosted.formatName;
            return false;
        }

        if (const juce::String folder (hosted.folderToSearch); folder.isNotEmpty())
            format->searchPathsForPlugins (juce::FileSearchPath (folder), false, false);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, hosted.identifier);

        if (found.size() != 1)
        {
            error = juce::String ("no plug-in found at ") + hosted.identifier;
            return false;
        }

        description = *found.getFirst();
        return true;
    }

    /** A new instance; null with the host's error message when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error)
    {
        return formats.createPluginInstance (description, sampleRate, blockSize, error);
    }

    const juce::PluginDescription& getDescription() const noexcept { return description; }

private:
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* format = nullptr;
    juce::PluginDescription description;
};
/** A test over the formats of a built plug-in: each test finds the plug-in of its format first. */
class HostedPluginTest : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (plugin.find (GetParam(), error)) << error;
    }

    /** A new instance of the found plug-in, or null after a failure naming the host's error. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
    {
        juce::String error;
        auto instance = plugin.createInstance (sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The parameters the processor published, without the one a format adds for bypassing. */
    static juce::Array<juce::AudioProcessorParameter*> published (juce::AudioPluginInstance& instance)
    {
        juce::Array<juce::AudioProcessorParameter*> result;

        for (auto* parameter : instance.getParameters())
            if (parameter != instance.getBypassParameter())
                result.add (parameter);

        return result;
    }

    /** Lets the plug-in take the host's parameter changes (some formats pass them with audio). */
    static void processOneBlock (juce::AudioPluginInstance& instance, int blockSize)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    HostedPlugin plugin;
    const juce::PluginDescription& description = plugin.getDescription();
};
} // namespace vendril::test
