#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"

#include <array>
#include <string_view>

namespace hrbControllableToolbox
{
/** Saves and restores every parameter that is not excluded from the state, for registered
    (controllable, prefix) pairs. A parameter's path is the prefix, ".", and its name, or the name
    alone under an empty prefix; paths are never split at ".". Formats are the subclasses'. */
class ControllableStateSerializer : public virtual juce::ReferenceCountedObject
{
public:
    ~ControllableStateSerializer() override = default;

    /** 0 on success, 1 when the file cannot be written. */
    virtual int saveToFile (const juce::File& file) = 0;

    /** 0 on success, 1 when the file cannot be read or parsed. */
    virtual int restoreFromFile (const juce::File& file) = 0;

    virtual juce::String getStateText() = 0;
    virtual int restoreFromString (const juce::String& text) = 0;

    /** Registers a controllable under a prefix (possibly empty). */
    void addControllable (hrbControllableAPI::Controllable& controllable, const juce::String& prefix);

    /** Writes every registered controllable into the output. */
    void writeAll();

    /** The parameter at the path among the registered controllables, the first found, or null. */
    hrbControllableAPI::ParameterPtr findParameterByPath (const juce::String& path) const;

    /** A value's text in both formats: empty when undefined; "true"/"false"; decimal ints;
        doubles with at most 10 significant digits in the shortest general notation, always with
        "."; texts as they are. */
    juce::String valueToText (const hrbControllableAPI::ParameterValue& value) const;

    /** Whether valueToText (value) equals the text, without building that text for numbers and
        bools: a restore asks this of every saved value. */
    bool hasText (const hrbControllableAPI::ParameterValue& value, const juce::String& text) const;

    /** Hands valueToText (value), as UTF-8, to use (a callable taking a std::string_view),
        without building a string for numbers and bools. The text lives while use runs. */
    template <typename Use>
    void useValueText (const hrbControllableAPI::ParameterValue& value, Use&& use) const
    {
        if (value.isUndefined())
            return use (std::string_view());

        const auto kind = kindOf (*value.getParameter());

        if (kind == ValueKind::text)
        {
            const auto text = value.getAsString();
            return use (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        NumberText buffer;
        use (writeValueText (value, kind, buffer));
    }

    /** Why the text cannot be a stored value of the parameter (as its value or a list entry), or
        an empty text when it can: a text longer than limits::maxRestoredTextLength, a number that
        is not finite ("NaN", "inf", "1e309"), a number outside the range of the parameter's
        choices. A stored file or blob is outside input: its values are checked before they
        reach a parameter, whose listeners and engines expect finite values in range. */
    static juce::String findInvalidText (const hrbControllableAPI::Parameter& parameter, const juce::String& text);

    /** Sets a value from its text through the value's setter of its parameter's type: a bool is
        true only for "true"; numbers are read from the leading digits (0 when none). A text that
        findInvalidText refuses changes nothing and gives 1; otherwise the setter's status. */
    virtual int textToValue (hrbControllableAPI::ParameterValue& value, const juce::String& text) const;

protected:
    /** How a value's text is made: from its text, or from its bool, int or double. */
    enum class ValueKind
    {
        text,
        boolean,
        integer,
        number
    };

    /** Room for "false", any int or any double with 10 significant digits in general notation. */
    using NumberText = std::array<char, 32>;

    /** The kind by the parameter's type; a parameter without a type is read as text. */
    static ValueKind kindOf (const hrbControllableAPI::Parameter& parameter);

    /** The text of a bool, int or double value (not undefined) in the buffer. */
    static std::string_view writeValueText (const hrbControllableAPI::ParameterValue& value, ValueKind kind, NumberText& buffer);

    virtual void clearOutput() = 0;
    virtual void beginControllable (hrbControllableAPI::Controllable& controllable, const juce::String& prefix) = 0;

    /** Called by writeAll for each parameter that is not excluded from the state, with its path
        (empty when the format does not write paths). */
    virtual void writeParameter (hrbControllableAPI::Parameter& parameter, const juce::String& path) = 0;

    /** Whether writeAll hands writeParameter the paths: a format that names parameters by their
        own names alone (the XML one) is spared joining a path for each of thousands. */
    virtual bool writesPaths() const { return true; }

    /** Called after the last parameter of each controllable. */
    virtual void endControllable() {}

    juce::ReferenceCountedArray<hrbControllableAPI::Controllable> controllables;
    juce::StringArray prefixes;
    juce::CriticalSection lock;
};
} // namespace hrbControllableToolbox
