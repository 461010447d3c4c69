#include "gui/shell/topbar/TopBarComponent.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/look/Palette.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

template <typename ChildType = juce::Component>
ChildType& child (juce::Component& parent, const juce::String& name, int occurrence = 0)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name && occurrence-- == 0)
            if (auto* typed = dynamic_cast<ChildType*> (c))
                return *typed;
    ADD_FAILURE() << "no child " << name;
    throw std::runtime_error ("missing child");
}

/** A top bar at its native size, connected to an instance without soundbanks, with master
    real-time stretching on so that the two tempos may differ. */
class TopBarOnInstance : public ::testing::Test
{
protected:
    TopBarOnInstance()
    {
        stretching->getValue()->setFromBool (true);
        topBar.connect (*connector, *instance);
    }

    ~TopBarOnInstance() override { connector->disconnectAll(); }

    hrbControllableAPI::ParameterValue& master (const char* name) const
    {
        return *instance->getEngine().getDispatcher().getParameter (juce::String ("master.") + name)->getValue();
    }

    juce::TextButton& renderButton() { return child<juce::TextButton> (topBar, "master.renderTrigger"); }
    juce::TextEditor& tempoBox() { return child<juce::TextEditor> (topBar, "master output bpm"); }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance (nullptr, [] { return std::make_unique<EmptySampleLibrary>(); }) };
    MainComponentRelease mainComponentRelease { *instance };
    hrbControllableAPI::ParameterPtr stretching { VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter() };
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector {
        new hrbControllableToolbox::ControllableComponentConnector()
    };
    TopBarComponent topBar;
};

struct TempoCase
{
    const char* name;
    double masterBpm, outputBpm;
    bool differ;
};

// "R" is enabled and lit exactly when the tempos differ, whichever of them changed last; until
// the first change it keeps a fresh button's state.
TEST_F (TopBarOnInstance, TheRenderButtonIsEnabledAndLitExactlyWhileTheTemposDiffer)
{
    EXPECT_TRUE (renderButton().isEnabled()) << "before any tempo change";
    EXPECT_FALSE (renderButton().getToggleState()) << "before any tempo change";

    const TempoCase table[] = {
        { "equal", 120.0, 120.0, false },
        { "output slower", 120.0, 100.0, true },
        { "output faster", 90.0, 100.0, true },
        { "equal again", 100.0, 100.0, false },
        { "a hundredth apart", 100.0, 100.01, true },
        { "master follows", 100.01, 100.01, false },
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        master ("masterBpm").setFromDouble (c.masterBpm);
        master ("outputBpm").setFromDouble (c.outputBpm);
        ASSERT_EQ (master ("masterBpm").getAsDouble(), c.masterBpm);
        ASSERT_EQ (master ("outputBpm").getAsDouble(), c.outputBpm);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return renderButton().isEnabled() == c.differ; }));
        EXPECT_EQ (renderButton().getToggleState(), c.differ);
    }
}

// The tempo box shows the output tempo and writes into it on Return; the connector's
// disconnection ends both ways.
TEST_F (TopBarOnInstance, TheTempoBoxFollowsTheOutputTempoUntilDisconnected)
{
    master ("masterBpm").setFromDouble (120.0);
    master ("outputBpm").setFromDouble (110.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tempoBox().getText() == master ("outputBpm").getAsString(); }));

    connector->disconnectAll();
    master ("outputBpm").setFromDouble (90.0);
    master ("masterBpm").setFromDouble (90.0);
    pumpPendingMessages();
    EXPECT_NE (tempoBox().getText(), master ("outputBpm").getAsString());
    EXPECT_TRUE (renderButton().isEnabled()) << "no longer follows the tempos";
}

struct PlaceCase
{
    const char* name;
    int occurrence;
    juce::Rectangle<int> bounds;
};

// At the native size every child has its place, each edge rounded on its own (worked out by
// hand from the proportions); the tempo's text is indented to sit in the middle of its box.
TEST_F (TopBarOnInstance, PlacesItsSixChildrenByProportionsAndCentresTheTempo)
{
    master ("masterBpm").setFromDouble (120.0);
    master ("outputBpm").setFromDouble (97.5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return renderButton().getToggleState(); }));
    topBar.setSize (1235, 90);

    const PlaceCase places[] = {
        { "smallBrowser", 0, { 175, 21, 778, 48 } },
        { "master output bpm", 0, { 1062, 21, 105, 48 } },
        { "master.renderTrigger", 0, { 1174, 14, 52, 63 } },
        { "new label", 0, { 977, 21, 84, 48 } },
        { "new component", 0, { 15, 14, 70, 62 } },
        { "new component", 1, { 92, 14, 70, 62 } },
    };
    ASSERT_EQ (topBar.getNumChildComponents(), 6);
    for (const auto& place : places)
        EXPECT_EQ (child (topBar, place.name, place.occurrence).getBounds(), place.bounds) << place.name << " " << place.occurrence;

    // The text's font is 0.7 of the box's 48 pixels; the margins left and right of the text
    // differ by no more than a fifth of the free width.
    auto& box = tempoBox();
    const juce::Font font (33.6f);
    const float textWidth = font.getStringWidthFloat (box.getText());
    const float left = static_cast<float> (box.getLeftIndent()), right = 105.0f - left - textWidth;
    EXPECT_GT (left, 0.0f);
    EXPECT_NEAR (left, right, 0.2f * (105.0f - textWidth)) << box.getText();
    EXPECT_EQ (box.getTopIndent(), 90 / 14);
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 33.6f);
    EXPECT_FLOAT_EQ (child<juce::Label> (topBar, "new label").getFont().getHeight(), 33.6f);
}

// The bar's own paint: its fill and outline, and the dark boxes behind the path and the tempo.
TEST_F (TopBarOnInstance, PaintsTheBarItsOutlineAndTheDarkBoxes)
{
    topBar.setSize (1235, 90);
    const auto image = topBar.createComponentSnapshot (topBar.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (0, 45).toString(), "ffb2b2b2") << "outline";
    EXPECT_EQ (image.getPixelAt (617, 89).toString(), "ffb2b2b2") << "outline";
    EXPECT_EQ (image.getPixelAt (617, 5).toString(), "ff262626") << "fill above the path";
    EXPECT_EQ (image.getPixelAt (172, 45).toString(), Palette::backgroundColour.toString()) << "box left of the path";
    EXPECT_EQ (image.getPixelAt (165, 45).toString(), "ff262626") << "beyond the box's 7.2 pixels";
    EXPECT_EQ (image.getPixelAt (965, 45).toString(), "ff262626") << "between the boxes";
    EXPECT_EQ (image.getPixelAt (973, 45).toString(), Palette::backgroundColour.toString()) << "box left of the label";
}
} // namespace
