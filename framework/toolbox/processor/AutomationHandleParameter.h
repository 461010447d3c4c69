#pragma once

#include "framework/api/AutomationHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hrbControllableToolbox
{
/** The host's view of one automation handle: JUCE's parameter object that the processor
    publishes at the handle's host index. Values, the default and texts come from the handle, and
    a value the host sets goes to the handle's setFromHost. The identifier is derived from the
    published parameter's path (see makeHostParameterId). */
class AutomationHandleParameter final : public juce::AudioProcessorParameterWithID
{
public:
    AutomationHandleParameter (hrbControllableAPI::AutomationHandle& handle, const juce::String& parameterPath);

    float getValue() const override { return handle->getNormalizedValue(); }
    void setValue (float newValue) override { handle->setFromHost (newValue); }
    float getDefaultValue() const override { return handle->getNormalizedDefault(); }

    /** The parameter's current value text; a float's is shortened to the host's display. */
    juce::String getCurrentValueAsText() const override;

    juce::String getText (float normalizedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

    hrbControllableAPI::AutomationHandle& getHandle() const noexcept { return *handle; }

private:
    juce::String forHost (const juce::String& text) const;

    const hrbControllableAPI::AutomationHandlePtr handle;
    const bool showsFloat;
};
} // namespace hrbControllableToolbox
