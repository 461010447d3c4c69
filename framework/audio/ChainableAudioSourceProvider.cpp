/*
 * Links a stage to its input, tells the stage when that link is made or dropped, and searches for
 * parameters along the links toward the root.
 */
#include "framework/audio/ChainableAudioSourceProvider.h"

namespace hrbControllableAudio
{
void ChainableAudioSourceProvider::connect (AudioSourceChain* newChain, AudioSourceProvider* newInput)
{
    chain = newChain;
    // Keeps the old input alive until inputChanged has let go of it.
    AudioSourceProviderPtr previous (input);

    if (newInput != input.get())
        input = newInput;

    inputChanged (chain, previous.get(), input.get());
}

void ChainableAudioSourceProvider::disconnect (AudioSourceChain*)
{
    chain = nullptr;
    AudioSourceProviderPtr previous (std::move (input));
    inputChanged (nullptr, previous.get(), nullptr);
}

hrbControllableAPI::Parameter* ChainableAudioSourceProvider::findParameterUpstream (const juce::String& name) const
{
    for (auto* node = input.get(); node != nullptr;)
    {
        if (node->hasControllable())
            if (auto* controllable = node->getControllable())
                if (auto* parameter = controllable->getParameter (name))
                    return parameter;

        // A node that is not a stage ends the walk once its own parameters have been tried.
        auto* chainable = dynamic_cast<ChainableAudioSourceProvider*> (node);
        node = chainable != nullptr ? chainable->getInput() : nullptr;
    }

    return nullptr;
}
} // namespace hrbControllableAudio
