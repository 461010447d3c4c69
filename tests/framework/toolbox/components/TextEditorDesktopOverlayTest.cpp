/*
 * Runs the editor that opens over a text field, on a real window. The fixture puts a field and a
 * button on the desktop, binds the field to "name" and attaches overlays; a click on the field
 * then opens a modal editor, which the tests find by name among the desktop's components. Return
 * or a click elsewhere carries its text to the field and the parameter, and Escape drops it.
 * Opening and closing take messages, so tests wait with a time limit instead of checking at once.
 */
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using hrbControllableToolbox::TextEditorDesktopOverlay;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;

/** A window on the screen with a text field bound to the text parameter "name" and a button
    beside it, with overlays attached. Clicks go through the window's peer, as the user's do. */
class TextOverlay : public ::testing::Test
{
protected:
    TextOverlay()
    {
        controllable->addParameter (name.get());
        name->getValue()->setFromString ("Kick");

        field.setName ("name");
        field.setBounds (20, 20, 200, 24);
        elsewhere.setBounds (20, 100, 100, 24);
        window.addAndMakeVisible (field);
        window.addAndMakeVisible (elsewhere);
        window.setBounds (100, 100, 400, 200);
        window.setOpaque (true);
        // Gives the window the peer that click() sends its mouse events to.
        window.addToDesktop (0);
        window.setVisible (true);

        connector->connectTree (window, *controllable);
        connector->attachOverlays (window, true);
    }

    ~TextOverlay() override
    {
        // Lets go of the connector while the window and the field still exist; the members would
        // otherwise be destroyed after the window has left the desktop.
        connector = nullptr;
        window.removeFromDesktop();
    }

    // Sends a press and, 10 ms later, a release at the centre of the target, in window
    // coordinates: (120, 32) for `field`. JUCE then finds the component under the mouse itself.
    // The window must be on the desktop, or there is no peer.
    void click (juce::Component& target)
    {
        auto* peer = window.getPeer();
        const auto position = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
    }

    // Looks through the desktop's top-level components, since an open overlay is not inside the
    // window. A closed one waits as a hidden child of the window and is not found here, so null
    // means "not open".
    juce::TextEditor* overlayEditor() const
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* component = desktop.getComponent (i); component->getName() == juce::String ("name") + TextEditorDesktopOverlay::nameSuffix)
                return dynamic_cast<juce::TextEditor*> (component);

        return nullptr;
    }

    /** Clicks the field and waits for its overlay to open. */
    juce::TextEditor& openOverlay()
    {
        click (field);
        // Waits for the modal state as well as for the editor to appear, so that a test does not
        // type into one that is still opening.
        pumpMessagesUntil ([this] { return overlayEditor() != nullptr && overlayEditor()->isCurrentlyModal(); }, 2000);
        auto* editor = overlayEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // The field is hidden while its overlay is open, so a complete close needs both: the overlay
    // gone and the field back.
    bool closedAndFieldShown() const { return overlayEditor() == nullptr && field.isVisible(); }

    ParameterDefPtr name = ParameterTypes::stringType().createParameter ("name");
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> controllable { new hrbControllableLib::BasicControllable() };
    juce::Component window;
    juce::TextEditor field;
    juce::TextButton elsewhere { "elsewhere" };
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector { new hrbControllableToolbox::ControllableComponentConnector() };
};

TEST_F (TextOverlay, OpensOverTheFieldWithItsTextSelected)
{
    auto& editor = openOverlay();

    EXPECT_TRUE (editor.isOnDesktop());
    EXPECT_EQ (editor.getScreenBounds(), field.getScreenBounds());
    EXPECT_EQ (editor.getText(), "Kick");
    // The range covers all four characters of "Kick", so typing replaces the old text.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_FALSE (field.isVisible());
}

TEST_F (TextOverlay, ReturnCommitsToTheFieldAndItsParameter)
{
    auto& editor = openOverlay();
    editor.setText ("Snare", true);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // Commit and close may arrive with different messages, so each is waited for on its own.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return name->getValue()->getAsString() == "Snare"; }, 2000));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return closedAndFieldShown(); }, 2000));
    EXPECT_EQ (field.getText(), "Snare");
}

TEST_F (TextOverlay, EscapeLeavesFieldAndParameterAlone)
{
    auto& editor = openOverlay();
    editor.setText ("Snare", true);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_TRUE (pumpMessagesUntil ([this] { return closedAndFieldShown(); }, 2000));
    // Leaves time for a late commit to arrive; checking right after the close could miss it.
    pumpPendingMessages (50);
    EXPECT_EQ (name->getValue()->getAsString(), "Kick");
    EXPECT_EQ (field.getText(), "Kick");
}

TEST_F (TextOverlay, AClickElsewhereCommits)
{
    auto& editor = openOverlay();
    editor.setText ("Hat", true);
    // The click lands in the window, outside the modal editor, and ends the editing as Return
    // does.
    click (elsewhere);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return name->getValue()->getAsString() == "Hat"; }, 2000));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return closedAndFieldShown(); }, 2000));
}

TEST_F (TextOverlay, AttachingTwiceMakesNoSecondOverlay)
{
    // The fixture has already attached once, so these are the counts that a second call must leave
    // unchanged.
    const int overlays = connector->getNumOverlays();
    const int children = window.getNumChildComponents();

    connector->attachOverlays (window, true);

    EXPECT_EQ (overlays, 1);
    EXPECT_EQ (connector->getNumOverlays(), overlays);
    EXPECT_EQ (window.getNumChildComponents(), children);
}

TEST_F (TextOverlay, ADisabledFieldOpensNoOverlay)
{
    // Disabled after the overlay was attached, so the field's state has to be looked at when the
    // click comes.
    field.setEnabled (false);
    click (field);
    // Gives an overlay the time to open, so that finding none means something.
    pumpPendingMessages (50);

    EXPECT_EQ (overlayEditor(), nullptr);
}

TEST (TextOverlays, AreAttachedOnlyWhenEnabled)
{
    juce::Component root;
    juce::TextEditor field ("name");
    root.addAndMakeVisible (field);
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector { new hrbControllableToolbox::ControllableComponentConnector() };

    connector->attachOverlays (root, false);
    EXPECT_EQ (connector->getNumOverlays(), 0);

    connector->attachOverlays (root, true);
    ASSERT_EQ (connector->getNumOverlays(), 1);
    // The field and its overlay. No window is needed here: attaching just adds a hidden child,
    // named after the field plus the suffix, and it moves to the desktop when it opens.
    EXPECT_EQ (root.getNumChildComponents(), 2);
    EXPECT_EQ (root.getChildComponent (1)->getName(), "name_TextEditorDesktopOverlay");
    EXPECT_FALSE (root.getChildComponent (1)->isVisible());
}
} // namespace
