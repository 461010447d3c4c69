#include "tests/gui/support/XErrorLogging.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace vendril::test
{
namespace
{
int logXError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    juce::Logger::writeToLog (juce::String ("X error ignored: ") + juce::String (text) + " (request " + juce::String ((int) event->request_code)
                              + ", resource " + juce::String::toHexString ((juce::int64) event->resourceid) + ")");
    return 0;
}

// A window that goes away while a test walks the window tree (another process's, or JUCE's own
// between two calls) must not end the test run: X errors are logged and the run goes on. JUCE
// installs its handler when it opens the display, so this one is put in after that.
class XErrorLoggingEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            XSetErrorHandler (logXError);
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new XErrorLoggingEnvironment());
} // namespace

bool causeXError()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // No window has the id 1: the server answers BadWindow.
    XUnmapWindow (display, 1);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace vendril::test
