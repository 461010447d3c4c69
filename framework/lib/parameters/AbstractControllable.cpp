/*
 * Owns an array of parameters, finds them by name and lists them as text. Its destructor takes
 * care over the thread on which the parameters die. Null entries are skipped throughout.
 */
#include "framework/lib/parameters/AbstractControllable.h"

#include "framework/api/ParameterValue.h"
#include "framework/lib/notification/DeferredReleaseQueue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractControllable::~AbstractControllable()
{
    // One parameter with listeners is enough to hand over all of them. The test also holds when no
    // message manager exists.
    if (! juce::MessageManager::existsAndIsCurrentThread() && anyParameterHasListeners())
    {
        auto& releaser = DeferredReleaseQueue::getInstance();

        // A parameter the queue cannot take is released here, as one without listeners would be.
        for (auto* parameter : parameters)
            if (parameter != nullptr)
                releaser.hand (*parameter);
    }

    // Drops the array's references; a handed parameter lives on through the one the queue took.
    parameters.clear();
}

bool AbstractControllable::anyParameterHasListeners() const
{
    for (auto* parameter : parameters)
        if (parameter != nullptr && parameter->hasListeners())
            return true;

    return false;
}

// With duplicate names the first in array order wins.
Parameter* AbstractControllable::getParameter (const juce::String& name)
{
    // A referencing controllable may hold null entries; they have no name.
    for (auto* parameter : getParameters())
        if (parameter != nullptr && parameter->getName() == name)
            return parameter;

    return nullptr;
}

juce::String AbstractControllable::describe()
{
    // The copy holds its own references, so the loop stays valid if reading a value alters the
    // original array.
    const ParameterArray snapshot (getParameters());
    juce::String lines;
    int described = 0;

    for (auto* parameter : snapshot)
    {
        if (parameter != nullptr)
        {
            lines << parameter->getName() << "=" << parameter->getValue()->getAsString() << "\n";
            ++described;
        }
    }

    // Counts the entries listed, not the array size: three entries with one null give 2.
    return "controllable defines " + juce::String (described) + " parameters:\n" + lines;
}
} // namespace hrbControllableLib
