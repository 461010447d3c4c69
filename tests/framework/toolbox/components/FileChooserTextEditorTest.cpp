/*
 * Tests a text field with a browse button: its layout, and the way from the button to a parameter.
 * A click leads to launchChooser(), whose answer goes into the text editor and from there, through
 * the connector, into "sampleFolder". ScriptedChooserField overrides the launch so that no dialog
 * opens; a test sets `answer` before clicking, or leaves it unset and calls `pending` later.
 */
#include "framework/toolbox/components/FileChooserTextEditor.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

/** A field whose chooser is replaced: it remembers what was asked and answers what the test
    says, or later when the test keeps the answer back. */
class ScriptedChooserField : public FileChooserTextEditor
{
public:
    // Unset keeps the callback back in `pending`; a set but empty juce::File plays the user who
    // cancels.
    std::optional<juce::File> answer;
    int askedFlags = 0;
    std::function<void (const juce::File&)> pending;

protected:
    void launchChooser (juce::FileChooser&, int chooserFlags, std::function<void (const juce::File&)> onFinished) override
    {
        askedFlags = chooserFlags;

        if (answer.has_value())
            onFinished (*answer);
        else
            pending = std::move (onFinished);
    }
};

class FileChooserField : public ::testing::Test
{
protected:
    FileChooserField()
    {
        controllable->addParameter (folder.get());
        folder->getValue()->setFromString ("/before");
        root.addAndMakeVisible (field);
        // The name has to be set before connectTree(), which matches it with the parameter. The
        // value is already "/before", so the field shows that text as soon as it is bound.
        field.setName ("sampleFolder");
        connector->connectTree (root, *controllable);
    }

    // Disconnects while the field and the parameter are both still alive.
    ~FileChooserField() override { connector->disconnectAll(); }

    // triggerClick() only posts the click, so the pump is what makes launchChooser() run before
    // this returns.
    void clickButton()
    {
        field.getChooserButton().triggerClick();
        vendril::test::pumpPendingMessages (30);
    }

    ParameterDefPtr folder = ParameterTypes::stringType().createParameter ("sampleFolder");
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> controllable { new hrbControllableLib::BasicControllable() };
    juce::Component root;
    ScriptedChooserField field;
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector { new hrbControllableToolbox::ControllableComponentConnector() };
    vendril::test::TemporaryFolder temporary;
};

TEST_F (FileChooserField, LaysOutTheFieldAndTheButton)
{
    EXPECT_EQ (field.getWidth(), 300);
    EXPECT_EQ (field.getHeight(), 32);
    // The button keeps 2 pixels to the edges: 264 + 34 ends at 298 of 300, and 2 + 28 at 30 of 32.
    // The editor ends at 262, 2 pixels before the button.
    EXPECT_EQ (field.getChooserButton().getBounds(), juce::Rectangle<int> (264, 2, 34, 28));
    EXPECT_EQ (field.getTextEditor().getBounds(), juce::Rectangle<int> (0, 0, 262, 32));
    EXPECT_EQ (field.getChooserButton().getButtonText(), "...");
    EXPECT_EQ (field.getChooserButton().getName(), "fileChooserTrigger");
    EXPECT_EQ (field.getTextEditor().getName(), "file name text editor");
    EXPECT_EQ (field.getTextEditor().getText(), "/before") << "bound through its text editor";
}

TEST_F (FileChooserField, AChosenFolderIsCommittedAsItsFullPath)
{
    field.setBrowseOptions ("Sample folder", "*", temporary.get(), true);
    field.answer = temporary.get();

    clickButton();

    // The last argument of setBrowseOptions() decides between folders, as here, and files, as in
    // the next test.
    EXPECT_EQ (field.askedFlags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (field.getTextEditor().getText(), temporary.get().getFullPathName());
    EXPECT_EQ (folder->getValue()->getAsString(), temporary.get().getFullPathName());
}

TEST_F (FileChooserField, FilesAreChosenWhenNotBrowsingForFolders)
{
    const auto sample = temporary.getChildFile ("loop.wav");
    sample.create();
    field.setBrowseOptions ("Sample", "*.wav", sample, false);
    field.answer = sample;

    clickButton();

    EXPECT_EQ (field.askedFlags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (folder->getValue()->getAsString(), sample.getFullPathName());
}

TEST_F (FileChooserField, CancellingWritesNothing)
{
    // JUCE reports a cancelled chooser as an empty file; it must not be committed as an empty
    // path.
    field.answer = juce::File();

    clickButton();

    EXPECT_EQ (field.getTextEditor().getText(), "/before");
    EXPECT_EQ (folder->getValue()->getAsString(), "/before");
}

TEST_F (FileChooserField, AnAnswerAfterTheFieldIsGoneReachesNothing)
{
    // A second field bound to the same parameter goes while its chooser is still open.
    juce::Component transientRoot;
    // `answer` stays unset, so the click leaves the chooser open with its callback in `pending`.
    auto transient = std::make_unique<ScriptedChooserField>();
    transient->setName ("sampleFolder");
    transientRoot.addAndMakeVisible (*transient);
    connector->connectTree (transientRoot, *controllable);
    transient->getChooserButton().triggerClick();
    vendril::test::pumpPendingMessages (30);
    // Copied out, because `pending` is destroyed together with the field.
    auto answerLater = transient->pending;
    ASSERT_TRUE (answerLater != nullptr);

    // From here on the callback outlives the field it was made for, so it has to notice that the
    // field is gone.
    transient.reset();
    answerLater (temporary.get());
    vendril::test::pumpPendingMessages (30);

    EXPECT_EQ (folder->getValue()->getAsString(), "/before") << "the answer reached no deleted field";
    // This field is bound to the same parameter and would show a write that got through.
    EXPECT_EQ (field.getTextEditor().getText(), "/before");
}
} // namespace
