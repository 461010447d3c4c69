#include "gui/spoolview/editors/xy/XyModeEditorVolumePan.h"
#include "tests/gui/support/EditorFixture.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"

#include <map>

namespace
{
using namespace vendril::test;

/** The host's view: how often each host parameter's gesture began and ended, by its name. */
struct GestureLog final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int index) override
    {
        ++gestures[processor->getParameters()[index]->getName (64)].first;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int index) override
    {
        ++gestures[processor->getParameters()[index]->getName (64)].second;
    }

    std::map<juce::String, std::pair<int, int>> gestures;
};

// A drag on the volume and panorama pad of the product's engine is one host gesture of each of the
// edit loop's two host parameters, begun at the press and ended at the release.
TEST (XyModeEditorHost, PadDragIsOneGesturePerAxis)
{
    ScopedHome home;
    InProcessProduct product ([] { return std::make_unique<ScriptedDialogService>(); });
    auto& processor = product.getProcessor();
    auto& engine = processor.getEngine();
    engine.getDispatcher().getParameter ("editLoopIndex")->getValue()->setFromInt (SelectedKeysOwner::editLoop);
    SelectedKeysOwner owner (engine);
    const juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector {
        new hrbControllableToolbox::ControllableComponentConnector()
    };
    GestureLog log;
    processor.addListener (&log);

    {
        XyModeEditorVolumePan editor (owner);
        editor.connect (*connector, engine);
        editor.setBounds (0, 0, 400, 400);
        editor.addToDesktop (0);
        editor.setVisible (true);
        pumpPendingMessages();

        dragAlongThroughPeer (editor, { juce::Point<int> (150, 150), juce::Point<int> (180, 120), juce::Point<int> (250, 100) });
        pumpPendingMessages();
        connector->disconnectAll();
    }

    processor.removeListener (&log);
    const std::map<juce::String, std::pair<int, int>> expected { { "F1 Volume", { 1, 1 } }, { "F1 Pan", { 1, 1 } } };
    EXPECT_EQ (log.gestures, expected);
}
} // namespace
