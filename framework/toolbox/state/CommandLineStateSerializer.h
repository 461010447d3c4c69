#pragma once

#include "framework/toolbox/state/ControllableStateSerializer.h"

namespace hrbControllableToolbox
{
/** The state as command-line text: "--path=value " for every value that differs from its
    default, and for a list "--path=first second third ". Texts holding a blank, a backslash, a
    double quote or a dollar sign, texts beginning with "--" and empty texts are written in double
    quotes, with backslashes and quotes inside escaped by a backslash, so that every text reads
    back unchanged. Reading takes quoted texts whole, without their quotes and escapes, and
    restores lists entry by entry; every value notifies as it is set. */
class CommandLineStateSerializer : public ControllableStateSerializer
{
public:
    /** Replaces the file; 0 on success, 1 when it cannot be written. */
    int saveToFile (const juce::File& file) override;
    int restoreFromFile (const juce::File& file) override;

    juce::String getStateText() override;
    int restoreFromString (const juce::String& text) override;

protected:
    void clearOutput() override { output.reset(); }
    void beginControllable (hrbControllableAPI::Controllable&, const juce::String&) override {}
    void writeParameter (hrbControllableAPI::Parameter& parameter, const juce::String& path) override;
    void appendArgument (const juce::String& path, const juce::String& text, bool continuation);

private:
    juce::MemoryOutputStream output;
};
} // namespace hrbControllableToolbox
