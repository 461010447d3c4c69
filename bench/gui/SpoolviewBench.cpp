#include "gui/spoolview/SpoolviewComponent.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/ScopedHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int side = 700;
constexpr int sampleLength = 60 * 44100;

/** A 700 × 700 loop view of a playing loop of 60 s of seeded noise, sixteen slices, connected to a
    player instance without a library. */
struct LoadedView
{
    LoadedView()
    {
        view.setSize (side, side);
        view.setVisible (true); // repaints of an invisible component leave its image as it is
        view.connect (*connector, engine());

        juce::AudioBuffer<float> buffer (2, sampleLength);
        juce::Random random (53);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < sampleLength; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

        auto& loop = *engine().getEditLoop();
        loop.getSampleSource().jobFinished (PreparedSample::create ("bench", nullptr, std::move (buffer)), 0);
        loop.getControllable()->getParameter ("playing")->getValue()->setFromBool (true);
        engine().getDispatcher().getParameter ("editLoop.loopSnapMode")->getValue()->setFromInt (16);
        view.createComponentSnapshot (view.getLocalBounds());
    }

    ~LoadedView() { connector->disconnectAll(); }

    VendrilEngine& engine() const { return instance->getEngine(); }

    vendril::test::ScopedHome home;
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance (nullptr, [] { return std::make_unique<vendril::test::EmptySampleLibrary>(); }) };
    vendril::test::MainComponentRelease mainComponentRelease { *instance };
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector {
        new hrbControllableToolbox::ControllableComponentConnector()
    };
    SpoolviewComponent view;
};

// The whole view painted afresh: background, rings, grid, waveform of two 512-point traces, range,
// markers and cursor.
void paintTheWholeLoopView (benchmark::State& state)
{
    LoadedView loaded;
    juce::Image image (juce::Image::ARGB, side, side, true);

    for (auto _ : state)
    {
        loaded.view.repaint();
        juce::Graphics g (image);
        loaded.view.paintEntireComponent (g, true);
    }
}
BENCHMARK (paintTheWholeLoopView)->Unit (benchmark::kMillisecond);

// One step of the cursor as its timer makes it: a new play position, the cursor's update, and the
// paint of the area it asked to repaint (goal: at most 1 ms).
void stepTheCursor (benchmark::State& state)
{
    LoadedView loaded;
    auto& cursor = loaded.view.getCursor();
    auto& time = *loaded.engine().getDispatcher().getParameter ("editLoop.currentTime")->getValue();
    juce::Image image (juce::Image::ARGB, side, side, true);
    double position = 0.0;

    for (auto _ : state)
    {
        position = std::fmod (position + 0.001, 1.0);
        time.setFromDouble (position);
        cursor.update();

        juce::Graphics g (image);
        g.reduceClipRegion (loaded.view.getLocalArea (&cursor, cursor.getLastRepaintArea()));
        loaded.view.paintEntireComponent (g, true);
    }

    if (loaded.view.isFullRepaintPending())
        state.SkipWithError ("the view waited for a full repaint");
}
BENCHMARK (stepTheCursor)->Unit (benchmark::kMicrosecond);
} // namespace
