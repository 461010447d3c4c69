#include "gui/look/Palette.h"
#include "gui/shell/topbar/TopBarComponent.h"
#include "player/master/VendrilMasterChain.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The product with its editor on screen, loaded by the wrapper type given (a plug-in or the
    Standalone), with master real-time stretching on so that the two tempos may differ, at a
    master tempo of 120 and an output tempo of 100. */
class TopBarWindow : public ::testing::Test
{
protected:
    explicit TopBarWindow (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
        product = std::make_unique<InProcessProduct> (&ScriptedDialogService::makeAnsweringNo);
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (true);
        editor = &product->openEditor();
        topBar = findDescendant<TopBarComponent> (product->getMainComponent());
    }

    void SetUp() override
    {
        ASSERT_NE (topBar, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun(); }, 20000));
        master ("masterBpm").setFromDouble (120.0);
        master ("outputBpm").setFromDouble (100.0);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return tempoBox().getText() == master ("outputBpm").getAsString(); }));
    }

    ~TopBarWindow() override
    {
        product.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }

    hrbControllableAPI::ParameterValue& master (const char* name) const
    {
        return *instance().getEngine().getDispatcher().getParameter (juce::String ("master.") + name)->getValue();
    }

    template <typename ChildType>
    ChildType& child (const juce::String& name, int occurrence = 0) const
    {
        for (auto* c : topBar->getChildren())
            if (c->getName() == name && occurrence-- == 0)
                if (auto* typed = dynamic_cast<ChildType*> (c))
                    return *typed;
        throw std::runtime_error ("no child " + name.toStdString());
    }

    juce::TextButton& renderButton() const { return child<juce::TextButton> ("master.renderTrigger"); }
    juce::TextEditor& tempoBox() const { return child<juce::TextEditor> ("master output bpm"); }
    ScreenSwitchButton& switchButton (int index) const { return child<ScreenSwitchButton> ("new component", index); }

    /** Gives the box the keyboard: the window takes the input focus itself, as the pointer is
        wherever the last test left it. */
    void focusTempoBox()
    {
        editor->getPeer()->grabFocus();
        tempoBox().grabKeyboardFocus();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return tempoBox().hasKeyboardFocus (false); }));
    }

    /** Selects the box's whole text and types over it, key by key through the window. */
    void typeIntoTempoBox (const juce::String& text)
    {
        auto* peer = editor->getPeer();
        peer->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
        for (auto c : text)
            peer->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    double stretchFactor() const
    {
        return instance().getEngine().getMasterChain().getTimeStretchSource().getParameter ("stretchFactor")->getValue()->getAsDouble();
    }

    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (product->getProcessor().getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        product->getProcessor().processBlock (buffer, midi);
    }

    ScopedHome home;
    ScopedPointerAway pointerAway;
    std::unique_ptr<InProcessProduct> product;
    VendrilPluginEditor* editor = nullptr;
    TopBarComponent* topBar = nullptr;
};

/** Whether the colour is the highlight within the few steps by which the lit button's gradient
    has left it a few pixels below its top. */
bool nearHighlight (juce::Colour c)
{
    return isNearColour (c, Palette::highlightColour, 12);
}

// "R" is lit while the tempos differ; a click renders the loops to the output tempo, which
// becomes the master tempo, and the button goes dark again.
TEST_F (TopBarWindow, AClickOnTheLitRenderButtonCommitsTheOutputTempo)
{
    auto& processor = product->getProcessor();
    processor.prepareToPlay (44100.0, 512);
    renderBlock();
    EXPECT_DOUBLE_EQ (stretchFactor(), 1.2);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return renderButton().isEnabled(); }));
    EXPECT_TRUE (renderButton().getToggleState());
    const auto lit = renderButton().createComponentSnapshot (renderButton().getLocalBounds());
    EXPECT_TRUE (nearHighlight (lit.getPixelAt (lit.getWidth() / 2, 4))) << "the top of the lit fill";

    clickThroughPeer (renderButton(), renderButton().getLocalBounds().getCentre());

    EXPECT_EQ (master ("masterBpm").getAsDouble(), 100.0);
    EXPECT_EQ (master ("outputBpm").getAsDouble(), 100.0);
    EXPECT_FALSE (master ("renderTrigger").getAsBool());
    renderBlock();
    EXPECT_DOUBLE_EQ (stretchFactor(), 1.0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! renderButton().isEnabled(); }));
    EXPECT_FALSE (renderButton().getToggleState());
    const auto dark = renderButton().createComponentSnapshot (renderButton().getLocalBounds());
    EXPECT_FALSE (nearHighlight (dark.getPixelAt (dark.getWidth() / 2, 4)));
    processor.releaseResources();
}

// In a plug-in the host owns the tempo: typing into the box changes neither the box nor the
// output tempo.
TEST_F (TopBarWindow, InAPlugInTheTempoBoxTakesNoKeys)
{
    focusTempoBox();
    const auto before = tempoBox().getText();
    typeIntoTempoBox ("97.5");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (200);

    EXPECT_EQ (tempoBox().getText(), before);
    EXPECT_EQ (master ("outputBpm").getAsDouble(), 100.0);
}

class StandaloneTopBarWindow : public TopBarWindow
{
protected:
    StandaloneTopBarWindow() : TopBarWindow (juce::AudioProcessor::wrapperType_Standalone) {}
};

// In the Standalone the typed tempo is written on Return and when the box loses the keyboard;
// Escape brings the output tempo's text back.
TEST_F (StandaloneTopBarWindow, TheTempoBoxWritesOnReturnAndOnLeavingAndEscapeRestores)
{
    focusTempoBox();
    typeIntoTempoBox ("97.5");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The box tells its listeners about Return, Escape and the lost focus by a message.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return master ("outputBpm").getAsDouble() == 97.5; }));

    typeIntoTempoBox ("95");
    switchButton (0).grabKeyboardFocus();
    EXPECT_TRUE (pumpMessagesUntil ([this] { return master ("outputBpm").getAsDouble() == 95.0; }));

    focusTempoBox();
    typeIntoTempoBox ("80");
    EXPECT_EQ (tempoBox().getText(), "80");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return tempoBox().getText() == "95"; }));
    EXPECT_EQ (master ("outputBpm").getAsDouble(), 95.0);
}

// The colour of the button's outline: grey for the screen shown now.
juce::Colour outlineOf (ScreenSwitchButton& button)
{
    return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (0, button.getHeight() / 2);
}

// Each switch button leads to its screen and says so; the button of the screen shown is grey.
TEST_F (TopBarWindow, TheSwitchButtonsSwitchScreensAndShowTheCurrentOne)
{
    auto& main = product->getMainComponent();
    auto& toLoopView = switchButton (0);
    auto& toBrowser = switchButton (1);
    EXPECT_EQ (toLoopView.getTooltip(), "switch to spoolview screen");
    EXPECT_EQ (toBrowser.getTooltip(), "switch to browser screen");
    ASSERT_FALSE (main.isBrowserScreenShown());
    EXPECT_EQ (outlineOf (toLoopView), Palette::greyColour);

    clickThroughPeer (toBrowser, toBrowser.getLocalBounds().getCentre());
    EXPECT_TRUE (main.isBrowserScreenShown());
    EXPECT_EQ (outlineOf (toBrowser), Palette::greyColour);
    EXPECT_EQ (outlineOf (toLoopView), Palette::backgroundColour);

    clickThroughPeer (toLoopView, toLoopView.getLocalBounds().getCentre());
    EXPECT_FALSE (main.isBrowserScreenShown());
    EXPECT_TRUE (main.getSpoolviewScreen().isVisible());
    EXPECT_FALSE (main.getBrowserScreen().isVisible());
    EXPECT_EQ (outlineOf (toLoopView), Palette::greyColour);
    EXPECT_EQ (outlineOf (toBrowser), Palette::backgroundColour);
}
} // namespace
