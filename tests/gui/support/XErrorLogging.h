#pragma once

namespace vendril::test
{
/** Makes the X server report an error to this process (an unmap of a window that does not
    exist) on a connection of its own; false without a display. The gui tests log such errors and
    go on. */
bool causeXError();
} // namespace vendril::test
