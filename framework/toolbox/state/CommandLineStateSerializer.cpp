#include "framework/toolbox/state/CommandLineStateSerializer.h"

#include "framework/toolbox/state/ParameterPathIndex.h"

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

namespace
{
struct Token
{
    juce::String text;
    bool quoted = false;
};

/** Splits at blanks outside double quotes; quote characters are dropped. Inside quotes a
    backslash takes the character after it literally, so that quotes and backslashes can be
    written there; outside quotes a backslash is an ordinary character. */
juce::Array<Token> tokenize (const juce::String& text)
{
    juce::Array<Token> tokens;
    Token current;
    bool inToken = false, inQuotes = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\\' && inQuotes && ! (p + 1).isEmpty())
        {
            current.text += juce::String::charToString (*++p);
        }
        else if (c == '"')
        {
            current.quoted = current.quoted || ! inToken;
            inQuotes = ! inQuotes;
            inToken = true;
        }
        else if (c == ' ' && ! inQuotes)
        {
            if (inToken)
                tokens.add (std::exchange (current, {}));

            inToken = false;
        }
        else
        {
            current.text += juce::String::charToString (c);
            inToken = true;
        }
    }

    if (inToken)
        tokens.add (current);

    return tokens;
}
} // namespace

void CommandLineStateSerializer::writeParameter (Parameter& parameter, const juce::String& path)
{
    if (parameter.isExcludedFromState())
        return;

    if (parameter.getType() != nullptr && parameter.getType()->isList())
    {
        const auto& entries = parameter.getValueList()->getArray();

        for (int i = 0; i < entries.size(); ++i)
            appendArgument (path, valueToText (*entries.getObjectPointerUnchecked (i)), i > 0);

        return;
    }

    const auto& value = *parameter.getValue();

    if (value.isUndefined())
        return;

    if (const auto text = valueToText (value); text != valueToText (*parameter.getDefaultValue()))
        appendArgument (path, text, false);
}

void CommandLineStateSerializer::appendArgument (const juce::String& path, const juce::String& text, bool continuation)
{
    if (! continuation)
        output << "--" << path << "=";

    // Quoted: an empty text, so that an empty list entry reads back; texts with a separator, a
    // quote, an escape or a dollar sign (which a shell would expand); and texts that would read
    // as the next argument. Inside the quotes, quotes and backslashes are escaped.
    if (text.isEmpty() || text.containsAnyOf (" \\$\"") || text.startsWith ("--"))
        output << "\"" << text.replace ("\\", "\\\\").replace ("\"", "\\\"") << "\"";
    else
        output << text;

    output << " ";
}

juce::String CommandLineStateSerializer::getStateText()
{
    const juce::ScopedLock sl (lock);
    writeAll();
    return output.toString();
}

int CommandLineStateSerializer::saveToFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    writeAll();

    // Written beside the file and moved over it, so a failed save leaves the old file whole.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk() || ! stream.writeText (output.toString(), false, false, nullptr))
            return 1;

        stream.flush();

        if (stream.getStatus().failed())
            return 1;
    }

    return temporary.overwriteTargetFileWithTemporary() ? 0 : 1;
}

int CommandLineStateSerializer::restoreFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (! file.existsAsFile())
        return 1;

    return restoreFromString (file.loadFileAsString());
}

int CommandLineStateSerializer::restoreFromString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    const ParameterPathIndex index (controllables, prefixes);
    Parameter* list = nullptr;

    for (const auto& token : tokenize (text))
    {
        if (token.quoted || ! token.text.startsWith ("--"))
        {
            // A continuation entry of the list argument before it; anything else is skipped.
            if (list != nullptr)
                textToValue (*list->getValueList()->addNew(), token.text);

            continue;
        }

        list = nullptr;
        const auto argument = token.text.substring (2);
        auto* parameter = index.find (argument.upToFirstOccurrenceOf ("=", false, false));

        if (parameter == nullptr)
            continue;

        const auto valueText = argument.fromFirstOccurrenceOf ("=", false, false);

        if (parameter->getType() != nullptr && parameter->getType()->isList())
        {
            list = parameter;
            list->getValueList()->clear();
            textToValue (*list->getValueList()->addNew(), valueText);
        }
        else
        {
            textToValue (*parameter->getValue(), valueText);
        }
    }

    return 0;
}
} // namespace hrbControllableToolbox
