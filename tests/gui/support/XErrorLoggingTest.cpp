/*
 * Provokes a real X error while a log capture is listening, then checks the logged line; reaching
 * the checks shows the process survived.
 */
#include "tests/gui/support/XErrorLogging.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST (XErrorLogging, AnXErrorIsLoggedAndTheProcessGoesOn)
{
    vendril::test::LogCapture log;
    ASSERT_TRUE (vendril::test::causeXError());

    const auto lines = log.getLines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("X error ignored: BadWindow")) << lines[0];
}
} // namespace
