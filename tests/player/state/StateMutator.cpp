/*
 * Makes odd or damaged copies of a saved state for restore tests. mutate() copies the whole
 * original, then apply() makes each drawn change in that copy: it picks a parameter, mostly by the
 * ending of its name, and rewrites its value, its name or its place in the tree. toBlob() is a
 * separate last step, and only there do the invalid text bytes come in. The draws share one
 * generator, so a copy depends on the seed and on the calls made before it.
 */
#include "tests/player/state/StateMutator.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vendril::test
{
namespace
{
/** Stands for the bytes F2 C0 until the blob is written: a juce::String holds only valid text. */
constexpr const char* invalidUtf8Marker = "~@";

// Looks at the characters only, without parsing: "1e309" and "1-2" pass, while "true", "nan" and a
// lone "-" do not. A value already changed to "nan" is therefore out of reach of later number
// changes.
bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789+-.eE") && text.containsAnyOf ("0123456789");
}

bool endsWithAny (const juce::String& name, std::initializer_list<const char*> endings)
{
    for (const auto* ending : endings)
        if (name.endsWith (ending))
            return true;
    return false;
}

bool isSnapMode (const juce::String& name)
{
    return endsWithAny (name, { ".snapMode", "loopSnapMode" });
}

/** Each "p" of every "c", in document order. */
juce::Array<juce::XmlElement*> parametersOf (juce::XmlElement& state)
{
    juce::Array<juce::XmlElement*> found;
    for (auto* controllable : state.getChildWithTagNameIterator ("c"))
        for (auto* parameter : controllable->getChildWithTagNameIterator ("p"))
            found.add (parameter);
    return found;
}
} // namespace

std::vector<StateMutation> StateMutator::allKinds()
{
    return { StateMutation::nudgedNumber, StateMutation::extremeNumber, StateMutation::loopRange,
             StateMutation::tempo, StateMutation::snapChoice, StateMutation::switchedSetting,
             StateMutation::droppedElement, StateMutation::duplicatedElement, StateMutation::reorderedElements,
             StateMutation::listLength, StateMutation::nonFiniteNumber, StateMutation::hugeChoice,
             StateMutation::invalidUtf8Name, StateMutation::hugeText };
}

// Keeps a reference to the state, not a copy, so the document must outlive the mutator.
StateMutator::StateMutator (const juce::XmlElement& state, juce::int64 seed, juce::StringArray preferredPrefixes)
    : original (state), random (seed), preferred (std::move (preferredPrefixes))
{
}

std::unique_ptr<juce::XmlElement> StateMutator::mutate (const std::vector<StateMutation>& kinds)
{
    auto copy = std::make_unique<juce::XmlElement> (original);
    // nextInt (3) gives 0 to 2, hence 1 to 3 changes. They build on each other and may repeat a
    // kind; one that finds no fitting parameter does nothing, so a copy can equal the original.
    // kinds must not be empty, as an index into it is drawn.
    const int changes = 1 + random.nextInt (3);
    for (int i = 0; i < changes; ++i)
        apply (*copy, kinds[static_cast<size_t> (random.nextInt (static_cast<int> (kinds.size())))]);
    return copy;
}

juce::MemoryBlock StateMutator::toBlob (const juce::XmlElement& state)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);

    // The marker and the bytes it stands for have one length, so the blob's size field holds.
    auto* bytes = static_cast<char*> (blob.getData());
    const auto size = blob.getSize();
    // Testing i + 1 < size keeps the look-ahead inside the blob and covers size 0, where size - 1
    // would wrap round.
    for (size_t i = 0; i + 1 < size; ++i)
        if (bytes[i] == invalidUtf8Marker[0] && bytes[i + 1] == invalidUtf8Marker[1])
        {
            // F2 opens a four-byte UTF-8 sequence, but C0 is no continuation byte (80 to BF), so
            // the pair is invalid whatever follows.
            bytes[i] = static_cast<char> (0xF2);
            bytes[i + 1] = static_cast<char> (0xC0);
        }
    return blob;
}

juce::String StateMutator::pickOf (std::initializer_list<const char*> values)
{
    return *(values.begin() + random.nextInt (static_cast<int> (values.size())));
}

juce::XmlElement* StateMutator::pickParameter (juce::XmlElement& state, const std::function<bool (const juce::String&)>& wanted,
                                               bool numbersOnly)
{
    juce::Array<juce::XmlElement*> all, preferredOnes;
    for (auto* parameter : parametersOf (state))
    {
        const auto name = parameter->getStringAttribute ("name");
        if (! wanted (name) || (numbersOnly && ! isNumber (parameter->getStringAttribute ("value"))))
            continue;
        all.add (parameter);
        for (const auto& prefix : preferred)
            if (name.startsWith (prefix))
                preferredOnes.add (parameter);
    }

    // When preferred parameters fit, three picks in four come from them; the rest draw from all,
    // preferred ones included. With 10 fitting and 2 of them preferred, a preferred one comes up
    // with 0.75 + 0.25 * 0.2 = 0.8.
    const auto& from = ! preferredOnes.isEmpty() && random.nextInt (4) != 0 ? preferredOnes : all;
    return from.isEmpty() ? nullptr : from[random.nextInt (from.size())];
}

void StateMutator::apply (juce::XmlElement& state, StateMutation kind)
{
    const auto setValue = [] (juce::XmlElement* parameter, const juce::String& value) {
        if (parameter != nullptr)
            parameter->setAttribute ("value", value);
    };
    // Snap modes are left to snapChoice and hugeChoice.
    const auto numberParameter = [&] { return pickParameter (
                                           state, [] (const juce::String& name) { return ! isSnapMode (name); }, true); };

    switch (kind)
    {
        case StateMutation::nudgedNumber:
            if (auto* p = numberParameter())
            {
                const double v = p->getDoubleAttribute ("value");
                const double factors[] = { 0.5, 0.9, 0.999, 1.001, 1.1, 2.0, -1.0 };
                // Half the time the value is scaled, otherwise it moves by -0.5 up to 0.5: 120
                // becomes 119.88 with the factor 0.999, or lands between 119.5 and 120.5. Scaling
                // leaves a 0 at zero, so only the offset moves it.
                const double moved = random.nextBool() ? v * factors[random.nextInt (7)] : v + (random.nextDouble() - 0.5);
                setValue (p, juce::String (moved, 10));
            }
            break;

        case StateMutation::extremeNumber:
            // 3.4e38 lies just inside the range of a float, while 1e300 fits a double but not a
            // float. 2147483647 and -2147483648 are the ends of a 32-bit int, and 4294967296 is
            // 2^32.
            setValue (numberParameter(), pickOf ({ "0", "-0", "-1", "1e-300", "-1e-300", "1e-7", "1e7", "-1e7", "1e15", "-1e15", "3.4e38",
                                                   "-3.4e38", "1e300", "-1e300", "2147483647", "-2147483648", "4294967296" }));
            break;

        case StateMutation::loopRange:
            setValue (pickParameter (state, [] (const juce::String& n) {
                          return endsWithAny (n, { "beginLoopFraction", "endLoopFraction", "nextBeginLoop", "nextLoopLength" });
                      }),
                      random.nextInt (3) == 0 ? juce::String (random.nextDouble(), 12) : pickOf ({ "0", "1", "0.5", "0.25", "0.75", "1e-9", "0.999999999", "1.000000001", "-1e-9", "0.0625", "0.9375", "2", "-1" }));
            break;

        case StateMutation::tempo:
            // Endings are compared exactly, so "resamplingRatio" does not cover
            // "resamplingRatio.fine" and each such name needs its own entry.
            setValue (pickParameter (state, [] (const juce::String& n) {
                          return endsWithAny (n, { "Bpm", "stretchFactor", "pitchFactor", "resamplingRatio", "resamplingRatio.fine",
                                                   "resamplingRatio.xyMode", "pitchSemitones.xyMode", "pitchSemitones.fine" });
                      }),
                      pickOf ({ "1e-6", "0.001", "0.25", "0.5", "1", "2", "4", "30", "60", "96", "120", "999", "5000", "1e6", "-1", "0", "-120" }));
            break;

        case StateMutation::snapChoice:
            setValue (pickParameter (state, isSnapMode),
                      pickOf ({ "1", "2", "3", "4", "6", "8", "12", "16", "24", "32", "48", "64", "0", "-1", "5", "7", "65", "100" }));
            break;

        case StateMutation::switchedSetting:
            if (auto* p = pickParameter (state, [] (const juce::String& n) {
                    return endsWithAny (n, { "kelvaneProcMode", "resamplingMode", "loopingEnabled", "globalReverse", "freeMode",
                                             "triggerSwitch", "renderTrigger", "filterType", "filterSlope", "outputBus" });
                }))
            {
                // Names outside the groups tested below are treated as switches: "true" becomes
                // "false", and any other text, "0" included, becomes "true".
                const auto name = p->getStringAttribute ("name");
                if (name.endsWith ("kelvaneProcMode"))
                    setValue (p, pickOf ({ "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient", "Resample", "" }));
                else if (name.endsWith ("resamplingMode") || name.endsWith ("outputBus"))
                    setValue (p, pickOf ({ "0", "1", "2", "3", "4", "-1", "17" }));
                else if (name.endsWith ("filterType") || name.endsWith ("filterSlope"))
                    setValue (p, pickOf ({ "Off", "Low Pass", "High Pass", "Band Pass", "12dB", "24dB", "unknown" }));
                else
                    setValue (p, p->getStringAttribute ("value") == "true" ? "false" : "true");
            }
            break;

        case StateMutation::droppedElement:
        case StateMutation::duplicatedElement:
        case StateMutation::reorderedElements:
            if (auto* p = pickParameter (state, [] (const juce::String&) { return true; }))
            {
                // A list entry of the parameter, or the parameter itself within its controllable.
                const bool entry = p->getNumChildElements() > 0 && random.nextBool();
                auto* parent = entry ? p : state.getChildByName ("c");
                auto* element = entry ? p->getChildElement (random.nextInt (p->getNumChildElements())) : p;
                if (parent == nullptr || element == nullptr)
                    break;

                if (kind == StateMutation::droppedElement)
                    parent->removeChildElement (element, true);
                else if (kind == StateMutation::duplicatedElement)
                    parent->insertChildElement (new juce::XmlElement (*element), random.nextInt (parent->getNumChildElements() + 1));
                else
                {
                    // Passing false keeps the element alive for the insertion below. The new index
                    // is drawn from the count after removal: of 3 elements 2 remain, so it is 0, 1
                    // or 2, and the element can land where it was.
                    parent->removeChildElement (element, false);
                    parent->insertChildElement (element, random.nextInt (parent->getNumChildElements() + 1));
                }
            }
            break;

        case StateMutation::listLength:
            if (auto* p = pickParameter (state, [] (const juce::String& n) { return n.endsWith (".slices"); }))
            {
                // Cuts from the end, between one entry and the whole list, so the list can end up
                // empty. Otherwise 1 to 80 entries from -1 up to 3 are appended; an empty list can
                // only grow.
                if (p->getNumChildElements() > 0 && random.nextBool())
                    for (int cut = 1 + random.nextInt (p->getNumChildElements()); --cut >= 0;)
                        p->removeChildElement (p->getChildElement (p->getNumChildElements() - 1), true);
                else
                    for (int grow = 1 + random.nextInt (80); --grow >= 0;)
                        p->createNewChildElement ("v")->addTextElement (juce::String (random.nextDouble() * 4.0 - 1.0, 6));
            }
            break;

        case StateMutation::nonFiniteNumber:
            setValue (numberParameter(), pickOf ({ "nan", "NaN", "inf", "-inf", "1e309", "-1e309" }));
            break;

        case StateMutation::hugeChoice:
            setValue (pickParameter (state, [] (const juce::String& n) { return isSnapMode (n) || n.endsWith ("resamplingMode"); }),
                      "2147483647");
            break;

        case StateMutation::invalidUtf8Name:
            // The document itself gets the marker, which turns into the invalid bytes only in
            // toBlob(), so its printed text shows "~@". The longer name no longer matches by its
            // ending in later changes to this copy, but still counts as preferred by its prefix.
            if (auto* p = pickParameter (state, [] (const juce::String&) { return true; }))
                p->setAttribute ("name", p->getStringAttribute ("name") + invalidUtf8Marker);
            break;

        case StateMutation::hugeText:
            setValue (pickParameter (state, [] (const juce::String& n) { return endsWithAny (n, { "fileName", "colourCode", "kelvaneProcMode" }); }),
                      juce::String::repeatedString ("x", 1 << 20));
            break;
    }
}
} // namespace vendril::test
