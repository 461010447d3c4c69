/*
 * Exercises the connector that binds widgets to parameters by name, in both directions: a test
 * builds named widgets under `root`, connects them to the engine, then changes a widget or a
 * parameter and reads the other. The Connector fixture supplies the parameters, AutomatedWidgets
 * adds a host recorder that logs the gestures, and SliderReset drives the reset listener without a
 * connector. Triggered clicks and text edits are followed by a message pump before the checks,
 * while changes sent with sendNotificationSync are checked at once.
 */
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/components/FileChooserTextEditor.h"
#include "tests/framework/support/TestAutomatedProcessor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using hrbControllableToolbox::ControllableComponentConnector;
using vendril::test::HostRecorder;
using vendril::test::pumpPendingMessages;
using vendril::test::TestAutomatedProcessor;

/** An engine with a double "gain" (0 to 1), an int "steps" (0 to 10), a bool "mute", a text
    "mode" with three choices, a double "ratio" with the choices 1, 2, 4 and 8 and a double list
    "levels" of three entries, and widgets (not on the desktop) under a root. */
class Connector : public ::testing::Test
{
protected:
    Connector()
    {
        setLimits (*gain, 0.0, 1.0);
        setLimits (*steps, 0.0, 10.0);

        for (const char* choice : { "Sine", "Saw", "Square" })
            mode->getChoices()->addString (choice);

        // Starts on the first choice, which the tests count on: the combo box selects id 1, and
        // the first click of a button leads to "Saw".
        mode->getValue()->setFromString ("Sine");

        for (const double choice : { 1.0, 2.0, 4.0, 8.0 })
            ratio->getChoices()->addDouble (choice);

        // Choice index 0, so that one step forward gives 2.0.
        ratio->getValue()->setFromDouble (1.0);

        // The entries are separate from the parameter's own value; a test sets that value to 0.9
        // while entry 2 stays at 0.3.
        for (const double level : { 0.1, 0.2, 0.3 })
            levels->getValueList()->addDouble (level);

        setLimits (*levels, 0.0, 1.0);

        for (auto* parameter : { gain.get(), steps.get(), mute.get(), mode.get(), ratio.get(), levels.get() })
            engine->addParameter (parameter);
    }

    // The body runs before the members go, so the parameters and the widgets made by add() are
    // still alive when they are disconnected. Widgets local to a test body are already gone by
    // then, and the connector has to cope with that.
    ~Connector() override { connector->disconnectAll(); }

    static void setLimits (Parameter& parameter, double minimum, double maximum)
    {
        parameter.getMinimum()->setFromDouble (minimum);
        parameter.getMaximum()->setFromDouble (maximum);
    }

    // `widgets` owns the new component, so the returned reference is good until the fixture goes.
    // The order of the calls is the order of the children under `root`, and so the order in which
    // a walk over the children meets them.
    template <typename Widget, typename... Arguments>
    Widget& add (const juce::String& name, Arguments&&... arguments)
    {
        auto* widget = new Widget (std::forward<Arguments> (arguments)...);
        widget->setName (name);
        widgets.add (widget);
        root.addAndMakeVisible (widget);
        return *widget;
    }

    /** Publishes the parameter to a host, so that widgets write it through its handle. */
    AutomationHandle& automate (Parameter& parameter) { return *processor.addAutomatedParameter (parameter); }

    juce::ReferenceCountedObjectPtr<BasicControllable> engine { new BasicControllable() };
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr steps = ParameterTypes::intType().createParameter ("steps");
    ParameterDefPtr mute = ParameterTypes::boolType().createParameter ("mute");
    ParameterDefPtr mode = ParameterTypes::stringType().createParameter ("mode");
    ParameterDefPtr ratio = ParameterTypes::floatType().createParameter ("ratio");
    ParameterDefPtr levels = ParameterTypes::floatListType().createParameter ("levels");

    TestAutomatedProcessor processor;
    juce::Component root;
    // Declared after `root`, so the widgets are deleted first and each one takes itself out of a
    // parent that still exists.
    juce::OwnedArray<juce::Component> widgets;
    juce::ReferenceCountedObjectPtr<ControllableComponentConnector> connector { new ControllableComponentConnector() };
};

TEST_F (Connector, PathsJoinTheNamesOfNamedAncestors)
{
    // The engine now holds both "gain" and "panel.gain", so a lookup by the slider's own name
    // alone would bind the wrong one.
    auto panelGain = ParameterTypes::floatType().createParameter ("panel.gain");
    engine->addParameter (panelGain.get());
    auto& panel = add<juce::Component> ("panel");
    // A component without a name adds nothing to the path: panel, this one and the slider give
    // "panel.gain", with a single dot.
    juce::Component unnamed;
    juce::Slider slider ("gain");
    panel.addAndMakeVisible (unnamed);
    unnamed.addAndMakeVisible (slider);
    panelGain->getValue()->setFromDouble (0.5);

    connector->connectTree (root, *engine);

    // The slider alone is counted: `panel` has a name too, but no parameter is called "panel".
    EXPECT_EQ (connector->getNumConnections(), 1);
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (gain->hasListeners()) << "\"gain\" is not the path of the slider";
}

TEST_F (Connector, AListSuffixBindsThatEntryAndTheBaseNameTheValue)
{
    // The index counts from 0, so "levels[2]" is the third entry, 0.3, and index 7 lies outside
    // the list of three.
    auto& entry = add<juce::Slider> ("levels[2]");
    auto& beyond = add<juce::Slider> ("levels[7]");
    auto& field = add<juce::TextEditor> ("levels");
    // Differs from all three entries, so a field that showed an entry instead of the value would
    // be noticed.
    levels->getValue()->setFromDouble (0.9);
    // Set without notification before connecting, so that a write by the connector would show as a
    // change from 0.25.
    beyond.setValue (0.25, juce::dontSendNotification);

    connector->connectTree (root, *engine);

    EXPECT_DOUBLE_EQ (entry.getValue(), 0.3);
    EXPECT_EQ (field.getText(), "0.9");
    EXPECT_EQ (beyond.getValue(), 0.25) << "no entry 7: the slider is not updated";

    entry.setValue (0.75, juce::sendNotificationSync);
    beyond.setValue (0.5, juce::sendNotificationSync);

    EXPECT_DOUBLE_EQ (levels->getValueList()->get (2)->getAsDouble(), 0.75);
    EXPECT_EQ (levels->getValueList()->size(), 3) << "writes beyond the list are ignored";
    // Writing entry 2 has left the parameter's own value alone.
    EXPECT_DOUBLE_EQ (levels->getValue()->getAsDouble(), 0.9);
}

TEST_F (Connector, AToggleButtonBindsAsToggleAPlainButtonNegates)
{
    auto& toggle = add<juce::ToggleButton> ("mute");
    connector->connectTree (root, *engine);

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (mute->getValue()->getAsBool());
    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (mute->getValue()->getAsBool()) << "a toggle writes its state, it does not negate";

    // The toggle stays under `root` with the same name, and another connectTree() would bind it
    // again. The button is therefore connected on its own with connect().
    connector->disconnectAll();
    auto& button = add<juce::TextButton> ("mute");
    connector->connect (button, mute.get(), -1);

    button.triggerClick();
    // triggerClick() only posts a message; the click itself happens while the queue is pumped.
    pumpPendingMessages();
    // The toggle left the parameter true, so one negating click makes it false.
    EXPECT_FALSE (mute->getValue()->getAsBool());
    EXPECT_FALSE (button.getToggleState());

    mute->getValue()->setFromBool (true);
    EXPECT_TRUE (button.getToggleState()) << "the button shows the parameter";
}

TEST_F (Connector, AButtonOnChoicesStepsThroughThemAndShowsTheText)
{
    auto& button = add<juce::TextButton> ("mode");
    connector->connectTree (root, *engine);
    EXPECT_EQ (button.getButtonText(), "Sine");

    // From "Sine" the first click leads to the second choice, and the third click wraps from the
    // last choice back to the first.
    for (const char* expected : { "Saw", "Square", "Sine" })
    {
        button.triggerClick();
        pumpPendingMessages (20);
        EXPECT_EQ (mode->getValue()->getAsString(), expected);
        EXPECT_EQ (button.getButtonText(), expected);
    }
}

TEST_F (Connector, AComboBoxShowsChoicesAsItemsAndWritesTheSelection)
{
    auto& comboBox = add<juce::ComboBox> ("mode");
    connector->connectTree (root, *engine);

    ASSERT_EQ (comboBox.getNumItems(), 3);

    // Ids are the choice index plus one, since a ComboBox keeps id 0 for "nothing selected".
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ (comboBox.getItemId (item), item + 1);

    EXPECT_EQ (comboBox.getItemText (1), "Saw");
    EXPECT_EQ (comboBox.getSelectedId(), 1);

    // Id 2 is choice index 1, hence "Saw".
    comboBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (mode->getValue()->getAsString(), "Saw");

    mode->getValue()->setFromString ("Square");
    EXPECT_EQ (comboBox.getSelectedId(), 3);
    // Showing a new value must select among the existing items, not add them a second time.
    EXPECT_EQ (comboBox.getNumItems(), 3);
}

TEST_F (Connector, SliderRangesFollowTheLimits)
{
    auto& wholeSteps = add<juce::Slider> ("steps");
    auto& fineSteps = add<juce::Slider> ("gain");
    auto& choices = add<juce::Slider> ("ratio");
    connector->connectTree (root, *engine);

    EXPECT_EQ (wholeSteps.getRange(), juce::Range<double> (0.0, 10.0));
    // An int parameter gives the slider whole steps.
    EXPECT_EQ (wholeSteps.getInterval(), 1.0);
    EXPECT_EQ (fineSteps.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (fineSteps.getInterval(), 0.00001);
    // The slider runs over the choice indices 0 to 3, not over the values 1 to 8, so the uneven
    // values 1, 2, 4 and 8 sit at even distances.
    EXPECT_EQ (choices.getRange(), juce::Range<double> (0.0, 3.0)) << "a slider over four choices";
    EXPECT_EQ (choices.getInterval(), 1.0);

    // The minimum is written first, so the limits pass through 2 to 1 before both are 2. The
    // slider ends with the range it had before.
    setLimits (*gain, 2.0, 2.0);
    EXPECT_EQ (fineSteps.getRange(), juce::Range<double> (0.0, 1.0)) << "equal limits span no range";

    // Position 2 is the index of the third choice, which holds 4.0.
    choices.setValue (2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 4.0);
}

TEST_F (Connector, TypingCompletesAChoiceReturnWritesEscapeRestores)
{
    auto& field = add<juce::TextEditor> ("mode");
    connector->connectTree (root, *engine);
    EXPECT_EQ (field.getText(), "Sine");

    // Completion waits for a single match and ignores case: "s" fits Sine, Saw and Square, while
    // "sa" below fits Saw alone.
    field.setText ("s", true);
    pumpPendingMessages (20);
    EXPECT_EQ (field.getText(), "s") << "three choices start with s";

    field.setText ("sa", true);
    pumpPendingMessages (20);
    EXPECT_EQ (field.getText(), "Saw");
    // The added "w" is selected (the end of the range is exclusive), so typing on replaces it. The
    // typed "sa" has taken the case of the choice.
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (2, 3));
    EXPECT_EQ (mode->getValue()->getAsString(), "Sine") << "typing writes nothing";

    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (20);
    EXPECT_EQ (mode->getValue()->getAsString(), "Saw");

    // Escape goes back to the parameter's present value, the "Saw" committed above, not to the
    // "Sine" the field showed when it was connected.
    field.setText ("Squ", true);
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpPendingMessages (20);
    EXPECT_EQ (field.getText(), "Saw");
    EXPECT_EQ (mode->getValue()->getAsString(), "Saw");
}

TEST_F (Connector, ALabelWritesItsTextAndShowsTheValue)
{
    auto& label = add<juce::Label> ("steps");
    connector->connectTree (root, *engine);
    EXPECT_EQ (label.getText(), "0");

    // Both directions work within the call, so this test needs no message pump. The text is stored
    // through the parameter's int type as the number 7.
    label.setText ("7", juce::sendNotificationSync);
    EXPECT_EQ (steps->getValue()->getAsInt(), 7);

    steps->getValue()->setFromInt (3);
    EXPECT_EQ (label.getText(), "3");
}

TEST_F (Connector, AFileChooserFieldBindsItsTextEditor)
{
    auto folder = ParameterTypes::stringType().createParameter ("folder");
    engine->addParameter (folder.get());
    // The path comes from the name of the whole chooser, although the text editor inside it is
    // what reads and writes the parameter.
    auto& chooser = add<FileChooserTextEditor> ("folder");
    connector->connectTree (root, *engine);

    chooser.getTextEditor().setText ("/tmp/loops", true);
    chooser.getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (20);

    EXPECT_EQ (folder->getValue()->getAsString(), "/tmp/loops");
}

TEST_F (Connector, AfterDisconnectingNeitherSideListens)
{
    auto& slider = add<juce::Slider> ("gain");
    auto& field = add<juce::TextEditor> ("steps");
    auto& comboBox = add<juce::ComboBox> ("mode");
    connector->connectTree (root, *engine);
    // Shows that there was a connection to undo; without it the checks below could pass for
    // nothing.
    ASSERT_TRUE (gain->hasListeners());

    connector->disconnectAll();

    EXPECT_EQ (connector->getNumConnections(), 0);

    for (auto* parameter : { gain.get(), steps.get(), mode.get() })
        EXPECT_FALSE (parameter->hasListeners()) << parameter->getName();

    // These edits would reach their parameters if still connected. The values must stay where the
    // fixture left them: 0, "Sine" and 0.
    slider.setValue (0.7, juce::sendNotificationSync);
    comboBox.setSelectedId (3, juce::sendNotificationSync);
    field.setText ("9", true);
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (20);
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 0.0);
    EXPECT_EQ (mode->getValue()->getAsString(), "Sine");
    EXPECT_EQ (steps->getValue()->getAsInt(), 0);

    // The other direction: a change of the parameter no longer moves the slider from 0.7.
    gain->getValue()->setFromDouble (0.1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.7);
}

TEST_F (Connector, ADerivedConnectorBindsItsOwnComponentsThroughTheHook)
{
    // Notes each component the hook is offered and claims the one named "gain" by returning true.
    // A false return leaves the component to the standard binding.
    struct OwnBinding : ControllableComponentConnector
    {
        bool connectComponent (juce::Component& component, Controllable&, const juce::String& prefix, Parameter* parameter) override
        {
            seen.add (prefix + component.getName() + (parameter != nullptr ? "=found" : ""));
            return component.getName() == "gain";
        }

        juce::StringArray seen;
    };

    juce::ReferenceCountedObjectPtr<OwnBinding> own { new OwnBinding() };
    // A slider's text box is a child component of its own. Without it the hook sees just the three
    // components named here.
    add<juce::Slider> ("gain").setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    add<juce::Slider> ("steps").setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    add<juce::Component> ("unknown");

    own->connectTree (root, *engine);

    EXPECT_EQ (own->seen, juce::StringArray ({ "gain=found", "steps=found", "unknown" }));
    // "gain" was claimed by a hook that made no connection and "unknown" has no parameter, which
    // leaves "steps".
    EXPECT_EQ (own->getNumConnections(), 1);
    EXPECT_FALSE (gain->hasListeners());
}

/** Widgets of automated parameters write through the host: each edit is one gesture and the host
    hears the value the user chose. */
class AutomatedWidgets : public Connector
{
protected:
    // Constructed after the base fixture, when `processor` exists, and before a test body
    // publishes anything.
    HostRecorder host { processor };
};

TEST_F (AutomatedWidgets, AComboBoxSendsTheSelectedChoiceInsideAGesture)
{
    const int index = automate (*ratio).getHostIndex();
    auto& comboBox = add<juce::ComboBox> ("ratio");
    connector->connectTree (root, *engine);

    // Id 3 is choice index 2, which holds 4.0. The host hears the index on its scale from 0 to 1:
    // 2 of 3 steps, so 0.666667.
    comboBox.setSelectedId (3, juce::sendNotificationSync);

    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 4.0);
    const auto i = std::to_string (index);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin " + i, "value " + i + " 0.666667", "end " + i }));
}

TEST_F (AutomatedWidgets, AChoiceButtonSendsTheNextChoiceInsideAGesture)
{
    automate (*ratio);
    auto& button = add<juce::TextButton> ("ratio");
    connector->connectTree (root, *engine);

    button.triggerClick();
    pumpPendingMessages (20);

    EXPECT_DOUBLE_EQ (ratio->getValue()->getAsDouble(), 2.0);
    // Choice index 1 of 0 to 3 is 0.333333; the parameter is the first one published, so its host
    // index is 0.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 0", "value 0 0.333333", "end 0" }));
}

TEST_F (AutomatedWidgets, ASliderDragIsOneGesture)
{
    automate (*gain);
    auto& slider = add<juce::Slider> ("gain");
    connector->connectTree (root, *engine);

    slider.setSliderStyle (juce::Slider::LinearBar);
    // The slider is not laid out by a parent, and a drag needs a width to turn pixels into a
    // value.
    slider.setBounds (0, 0, 101, 20);
    // Builds a left-button event at x with the press position fixed at 10. The last argument says
    // whether the mouse has moved since the press, so it is false at 10 and true at 60.
    const auto at = [&slider] (float x) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, juce::ModifierKeys::leftButtonModifier,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, { 10.0f, 10.0f }, now, 1, x != 10.0f);
    };

    slider.mouseDown (at (10.0f));
    slider.mouseDrag (at (60.0f));
    slider.mouseUp (at (60.0f));

    // Begin, at least one value and end; how many values a drag sends in between is left open.
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin 0");
    EXPECT_EQ (host.events.back(), "end 0");
    // The last value before the gesture ends has to be the one the slider stops at, or the host
    // would record a stale position.
    EXPECT_EQ (host.events[host.events.size() - 2], "value 0 " + juce::String (slider.getValue()).toStdString());
    EXPECT_NEAR (gain->getValue()->getAsDouble(), slider.getValue(), 1e-6) << "through the host's float";
    EXPECT_GT (slider.getValue(), 0.0);
}

TEST_F (AutomatedWidgets, ReturnInATextFieldCommitsThroughTheHost)
{
    automate (*steps);
    auto& field = add<juce::TextEditor> ("steps");
    connector->connectTree (root, *engine);

    field.setText ("4", true);
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (20);

    EXPECT_EQ (steps->getValue()->getAsInt(), 4);
    // 4 on the scale from 0 to 10 is 0.4. Typing alone adds no events; the whole commit is one
    // gesture.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 0", "value 0 0.4", "end 0" }));
}

// One mouse release and its outcome. `dragged` tells whether the mouse moved since the press,
// `automated` whether the parameter is published first, and `resets` is the expected result. The
// table below fills the fields by position, so their order matters.
struct ResetCase
{
    const char* name;
    juce::ModifierKeys modifiers;
    bool dragged;
    bool automated;
    bool resets;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of raw bytes.
void PrintTo (const ResetCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class SliderReset : public Connector, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P (SliderReset, CtrlClickResetsToTheDefault)
{
    const auto& c = GetParam();
    juce::Slider slider;
    // Default and value differ, so that a reset can be told from no reset.
    gain->getDefaultValue()->setFromDouble (0.5);
    gain->getValue()->setFromDouble (0.9);

    if (c.automated)
        automate (*gain);

    // Attached after publishing and after the value is set, so it counts just the events the mouse
    // release causes.
    HostRecorder host (processor);
    hrbControllableToolbox::SliderResetMouseListener reset (slider, *gain);
    const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), {}, c.modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               &slider, &slider, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, c.dragged);

    reset.mouseUp (up);

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), c.resets ? 0.5 : 0.9);
    // A reset of a published parameter arrives as three events, the size of one gesture with a
    // single value. In the other cases the host hears nothing.
    EXPECT_EQ (host.events.size(), c.resets && c.automated ? 3u : 0u);
}

// commandModifier is the Ctrl key on Windows and Linux and the Command key on macOS.
const ResetCase resetCases[] = {
    { "CtrlClick", juce::ModifierKeys::commandModifier, false, false, true },
    { "CtrlClickOnAnAutomatedParameter", juce::ModifierKeys::commandModifier, false, true, true },
    { "PlainClick", juce::ModifierKeys(), false, false, false },
    { "CtrlDrag", juce::ModifierKeys::commandModifier, true, false, false },
};

// The generated names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (Connector, SliderReset, ::testing::ValuesIn (resetCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (Connector, AnUndefinedDefaultResetsNothing)
{
    juce::Slider slider;
    gain->getValue()->setFromDouble (0.9);
    gain->getDefaultValue()->setUndefined();

    // Calls the reset directly, so a mouse event that was not recognised cannot be the reason why
    // 0.9 stays.
    hrbControllableToolbox::SliderResetMouseListener (slider, *gain).resetToDefault();

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 0.9);
}
} // namespace
