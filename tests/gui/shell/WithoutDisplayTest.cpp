#include "tests/gui/support/InProcessProduct.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
// Run only by the test below, in a process without an X display: a host that checks the plug-in
// headless makes the processor and asks for its editor.
TEST (WithoutDisplay, DISABLED_ProcessorAndEditorAreMade)
{
    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr);
    vendril::test::ScopedHome home;
    vendril::test::InProcessProduct product;
    auto& editor = product.openEditor();
    EXPECT_EQ (editor.getWidth(), 525);
    product.closeEditor();
}

TEST (WithoutDisplay, TheProductIsMadeWithoutACrash)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    juce::StringArray command { "env", "-u", "DISPLAY" };
    command.add (self);
    command.add ("--gtest_also_run_disabled_tests");
    command.add ("--gtest_filter=WithoutDisplay.DISABLED_ProcessorAndEditorAreMade");
    ASSERT_TRUE (child.start (command));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
} // namespace
