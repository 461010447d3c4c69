#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"

#include <atomic>

namespace hrbControllableAudio
{
/** A chain stage that pulls its input in pieces of at most "maxBlockSize" samples (1 … 1024, 1024
    at construction, not saved), each at the next start position of the same buffer, so that the
    stages before it never see a larger block. It offers no controllable to its chain; preparing,
    releasing and the crossfade operations do nothing. Rendering allocates nothing and takes no
    lock; without an input it renders silence. */
class BlockSizeLimitingSource : public hrbControllableLib::BasicControllable,
                                public ChainableAudioSourceProvider,
                                public juce::AudioSource,
                                public CrossfadeableSource
{
public:
    static constexpr int largestBlockSize = 1024;

    BlockSizeLimitingSource();

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return false; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    hrbControllableAPI::ParameterDef& getMaxBlockSizeParameter() const noexcept { return maxBlockSize.getParameterDef(); }

protected:
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

private:
    hrbControllableHandle::IntParamDefHandle maxBlockSize { "maxBlockSize" };
    std::atomic<juce::AudioSource*> input { nullptr };
};
} // namespace hrbControllableAudio
