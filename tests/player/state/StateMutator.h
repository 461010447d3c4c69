#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vendril::test
{
/** The kinds of change StateMutator makes to a saved player state. */
enum class StateMutation
{
    nudgedNumber, // a number scaled or moved a little
    extremeNumber, // a number replaced by a far but finite one, ints kept in the int range
    loopRange, // begin, end, next begin or next length at 0, 1, between or just outside
    tempo, // a tempo or tempo ratio from near zero to thousands of BPM
    snapChoice, // a snap mode at one of its choices or a small count outside them
    switchedSetting, // a mode, switch or text choice of the loop set to another (or an unknown) choice
    droppedElement, // a parameter or list entry removed
    duplicatedElement, // a parameter or list entry twice
    reorderedElements, // two parameters or list entries swapped
    listLength, // a slice list cut short or grown
    nonFiniteNumber, // "nan", "inf", "-inf", "1e309"
    hugeChoice, // a snap mode or other choice of 2^31 - 1
    invalidUtf8Name, // a parameter name with the bytes F2 C0
    hugeText // a text value of 1 MB
};

/** Makes changed copies of a saved state ("state" root, "c" elements, "p" parameters with "name",
    "value" and "v" list entries), reproducibly from its seed. Parameters whose name starts with
    a preferred prefix are picked more often: the loop that plays. */
class StateMutator
{
public:
    StateMutator (const juce::XmlElement& state, juce::int64 seed, juce::StringArray preferredPrefixes);

    /** A copy of the state with 1 to 3 changes of the kinds given. */
    std::unique_ptr<juce::XmlElement> mutate (const std::vector<StateMutation>& kinds);

    /** The state as a host blob (juce::AudioProcessor::copyXmlToBinary). */
    static juce::MemoryBlock toBlob (const juce::XmlElement& state);

    /** Every kind. */
    static std::vector<StateMutation> allKinds();

private:
    void apply (juce::XmlElement& state, StateMutation kind);
    /** A parameter whose name is wanted (and whose value is a number, when asked), or null. */
    juce::XmlElement* pickParameter (juce::XmlElement& state, const std::function<bool (const juce::String&)>& wanted, bool numbersOnly = false);
    juce::String pickOf (std::initializer_list<const char*> values);

    const juce::XmlElement& original;
    juce::Random random;
    juce::StringArray preferred;
};
} // namespace vendril::test
