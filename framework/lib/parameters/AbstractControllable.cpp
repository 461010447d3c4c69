#include "framework/lib/parameters/AbstractControllable.h"

#include "framework/api/ParameterValue.h"
#include "framework/lib/notification/DeferredReleaseQueue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractControllable::~AbstractControllable()
{
    if (! juce::MessageManager::existsAndIsCurrentThread() && anyParameterHasListeners())
    {
        auto& releaser = DeferredReleaseQueue::getInstance();

        // A parameter the queue cannot take is released here, as one without listeners would be.
        for (auto* parameter : parameters)
            releaser.hand (*parameter);
    }

    parameters.clear();
}

bool AbstractControllable::anyParameterHasListeners() const
{
    for (auto* parameter : parameters)
        if (parameter->hasListeners())
            return true;

    return false;
}

Parameter* AbstractControllable::getParameter (const juce::String& name)
{
    for (auto* parameter : getParameters())
        if (parameter->getName() == name)
            return parameter;

    return nullptr;
}

juce::String AbstractControllable::describe()
{
    const ParameterArray snapshot (getParameters());
    juce::String text ("controllable defines " + juce::String (snapshot.size()) + " parameters:\n");

    for (auto* parameter : snapshot)
        text << parameter->getName() << "=" << parameter->getValue()->getAsString() << "\n";

    return text;
}
} // namespace hrbControllableLib
