#include "player/processor/VendrilPluginProcessor.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr double hostileRate = 44100.0;
constexpr int hostileBlock = 512;

/** The ways a state blob from a host or a disk arrives broken or hostile, each made from the real
    state of a processor that plays a loop on its first slot. */
struct HostileBlobCase
{
    const char* name;
    std::function<std::string (const std::string& text)> makeText; // from the real state's text
    bool wrapped = true; // false: the text is the whole blob, unwrapped
};

/** The real text with more "p" elements of the engine after everything it holds. */
std::string withEngineValues (const std::string& text, const std::string& parameters)
{
    const auto end = text.rfind ("</state>");
    return text.substr (0, end) + "<c prefix=\"engine\">" + parameters + "</c></state>";
}

std::string withDocumentType (const std::string& text, const std::string& documentType)
{
    const auto root = text.find ("<state");
    return text.substr (0, root) + documentType + text.substr (root);
}

class HostileState : public ::testing::TestWithParam<HostileBlobCase>
{
protected:
    HostileState()
    {
        processor.prepareToPlay (hostileRate, hostileBlock);
        vendril::test::EngineFixture::playConstantSample (processor.getEngine(), 0, 0.5f, 44100);
        renderBlock();
        processor.getStateInformation (realBlob);
    }

    ~HostileState() override { processor.releaseResources(); }

    juce::AudioBuffer<float> renderBlock()
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), hostileBlock);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    std::string realText() const { return std::string (static_cast<const char*> (realBlob.getData()) + 8, realBlob.getSize() - 9); }

    static juce::MemoryBlock wrap (const std::string& text)
    {
        juce::MemoryBlock blob;
        juce::MemoryOutputStream output (blob, false);
        output.writeInt (0x21324356);
        output.writeInt (static_cast<int> (text.size()));
        output.write (text.data(), text.size());
        output.writeByte (0);
        return blob;
    }

    vendril::test::ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPluginProcessor processor;
    juce::MemoryBlock realBlob;
};

TEST_P (HostileState, IsRefusedOrMendedAtOnceAndTheLoopPlaysOn)
{
    const auto before = captureStateAsXml (processor.getEngine().getDispatcher());
    const auto text = GetParam().makeText (realText());
    const auto blob = GetParam().wrapped ? wrap (text) : juce::MemoryBlock (text.data(), text.size());

    const auto start = std::chrono::steady_clock::now();
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Not a speed check (the benchmarks time restores): it catches the minutes of work, or the
    // endless recursion, that such a blob once caused, with room for a sanitizer on a loaded machine.
    EXPECT_LT (seconds, 10.0) << "restoring the real state takes milliseconds";

    // Nothing hostile is taken: the state is what it was, every number in it finite.
    const auto after = captureStateAsXml (processor.getEngine().getDispatcher());
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
    for (auto* parameter : processor.getEngine().getDispatcher().getParameters())
    {
        if (auto* type = parameter->getType(); type != nullptr && ! type->isString() && ! type->isBool())
        {
            EXPECT_TRUE (std::isfinite (parameter->getValue()->getAsDouble())) << parameter->getName();
        }
    }

    // The loop still plays: finite samples, the constant sample's sound on the main output.
    const auto output = renderBlock();
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (channel, i))) << channel << " " << i;
    EXPECT_GT (output.getMagnitude (0, 0, hostileBlock), 0.1f);
}

std::string nestedElements (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string siblingsOfAMegabyte()
{
    std::string text;
    while (text.size() < 1024 * 1024)
        text += "<p name=\"x\"/>";
    return text;
}

/** The binary wrapper of the whole text, with only its first half given. */
std::string wrapperCutShort (const std::string& text)
{
    const auto length = static_cast<juce::uint32> (text.size());
    std::string blob ("\x56\x43\x32\x21", 4);
    for (int shift = 0; shift < 32; shift += 8)
        blob += static_cast<char> ((length >> shift) & 0xff);
    return blob + text.substr (0, text.size() / 2);
}

// The parameters the cases name are real ones, so that a refusal is not an unknown name.
TEST_F (HostileState, NamesParametersOfTheEngine)
{
    for (const char* name : { "loop0.gain", "loop4.pitchSemitones.xyMode", "loop0.gain.xyMode", "loop0.balance.xyMode", "master.masterBpm",
                              "loop0.filterFrequency.snapMode", "loop1.filterFrequency.snapMode", "loop0.fileName" })
        EXPECT_NE (processor.getEngine().getDispatcher().getParameter (name), nullptr) << name;
}

INSTANTIATE_TEST_SUITE_P (
    Blobs, HostileState,
    ::testing::Values (
        HostileBlobCase { "InvalidUtf8InAName", [] (const std::string& state) { return withEngineValues (state, "<p name=\"loop0.gain\xf2\xc0\" value=\"0\"/>"); } },
        HostileBlobCase { "DocumentType", [] (const std::string& state) { return withDocumentType (state, "<!DOCTYPE state [<!ELEMENT state ANY>]>"); } },
        HostileBlobCase { "SelfReferencingEntity",
                          [] (const std::string& state) { return withEngineValues (withDocumentType (state, "<!DOCTYPE state [<!ENTITY e \"&e;\">]>"), "<p name=\"loop0.gain\" value=\"&e;\"/>"); } },
        HostileBlobCase { "UndeclaredEntity", [] (const std::string& state) { return withEngineValues (state, "<p name=\"loop0.gain\" value=\"&e;\"/>"); } },
        HostileBlobCase { "ThirtyThousandLevels", [] (const std::string& state) { return withEngineValues (state, nestedElements (30000)); } },
        HostileBlobCase { "AMegabyteOfSiblings", [] (const std::string& state) { return withEngineValues (state, siblingsOfAMegabyte()); } },
        HostileBlobCase { "NaNInAChoice", [] (const std::string& state) { return withEngineValues (state, "<p name=\"loop4.pitchSemitones.xyMode\" value=\"NaN\"/>"); } },
        HostileBlobCase { "Infinities",
                          [] (const std::string& state) {
                              return withEngineValues (state, "<p name=\"loop0.gain.xyMode\" value=\"inf\"/><p name=\"loop0.balance.xyMode\" value=\"-inf\"/>"
                                                              "<p name=\"master.masterBpm\" value=\"1e309\"/>");
                          } },
        HostileBlobCase { "SnapModesFarBeyondTheirChoices",
                          [] (const std::string& state) {
                              return withEngineValues (state, "<p name=\"loop0.filterFrequency.snapMode\" value=\"2147483647\"/>"
                                                              "<p name=\"loop1.filterFrequency.snapMode\" value=\"100000\"/>");
                          } },
        HostileBlobCase { "TextOfAMegabyte",
                          [] (const std::string& state) { return withEngineValues (state, "<p name=\"loop0.fileName\" value=\"" + std::string (1024 * 1024, 'x') + "\"/>"); } },
        HostileBlobCase { "Truncated", [] (const std::string& state) { return state.substr (0, state.size() / 2); } },
        HostileBlobCase { "TruncatedWrapper", [] (const std::string& state) { return wrapperCutShort (state); }, false },
        HostileBlobCase { "Empty", [] (const std::string&) { return std::string(); }, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
