#pragma once

#include <functional>

namespace vendril::test
{
/** Dispatches pending messages of the JUCE message loop on the calling (message) thread until the
    condition holds or the time runs out. Returns whether the condition holds. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Dispatches every message that is pending now, and those they post, for a short while. */
void pumpPendingMessages (int milliseconds = 50);
} // namespace vendril::test
