#pragma once

#include "framework/api/Parameter.h"
#include "framework/audio/AudioSourceProvider.h"

namespace hrbControllableAudio
{
/** A stage that processes the output of an input node; its source pulls from the input's. */
class ChainableAudioSourceProvider : public AudioSourceProvider
{
public:
    /** Stores the chain and the input, then always tells the stage through inputChanged. */
    void connect (AudioSourceChain* chain, AudioSourceProvider* input) override;

    /** Leaves the chain: inputChanged sees no chain and no input. */
    void disconnect (AudioSourceChain* chain);

    AudioSourceProvider* getInput() const noexcept { return input.get(); }
    AudioSourceChain* getChain() const noexcept { return chain; }

    /** The first parameter of the name found walking upstream from the input, or null. */
    hrbControllableAPI::Parameter* findParameterUpstream (const juce::String& name) const;

protected:
    /** Rebinds what the stage renders from to the new input's source, or drops it. */
    virtual void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) = 0;

private:
    AudioSourceProviderPtr input;
    AudioSourceChain* chain = nullptr;
};
} // namespace hrbControllableAudio
