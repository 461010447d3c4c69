#pragma once

#include "framework/api/Controllable.h"

#include "framework/api/Parameter.h"
#include <juce_events/juce_events.h>

namespace hrbControllableLib
{
/** Name lookup and description over the parameter array that a subclass provides. */
class AbstractControllable : public hrbControllableAPI::Controllable
{
public:
    /** Releases the parameters. When that happens off the message thread while a parameter still
        has listeners, the parameters' last release is handed to the message thread instead, so
        that no thread blocks on the message thread and no delivery on it loses its parameter. */
    ~AbstractControllable() override;

    hrbControllableAPI::Parameter* getParameter (const juce::String& name) override;
    juce::String describe() override;

protected:
    ParameterArray parameters;

private:
    bool anyParameterHasListeners() const;
};
} // namespace hrbControllableLib
