/*
 * Shares one tooltip window by counting its users, so each acquire needs exactly one matching
 * release.
 */
#include "gui/shell/SharedTooltipWindow.h"

#include "player/settings/VendrilSettings.h"

#include <atomic>
#include <memory>

namespace
{
constexpr int initialDelayMs = 700;
constexpr int delayAtMaximumMs = 120000;

std::atomic<int> useCount { 0 };
std::unique_ptr<juce::TooltipWindow> sharedWindow;
} // namespace

void acquireSharedTooltipWindow()
{
    if (++useCount == 1)
        sharedWindow = std::make_unique<juce::TooltipWindow> (nullptr, initialDelayMs);
}

void releaseSharedTooltipWindow()
{
    if (--useCount == 0)
        sharedWindow.reset();
}

juce::TooltipWindow* getSharedTooltipWindow()
{
    return sharedWindow.get();
}

int getTooltipDelayMs()
{
    const auto setting = VendrilSettings::getInstance()->getTooltipDelayMsParameter();
    const int delay = setting->getValue()->getAsInt();
    // Only the exact maximum is replaced; a value one below it is used as it is.
    return delay == setting->getMaximum()->getAsInt() ? delayAtMaximumMs : delay;
}

void applyTooltipDelay()
{
    // A new window starts with the 700 ms delay and keeps it until this runs.
    if (sharedWindow != nullptr)
        sharedWindow->setMillisecondsBeforeTipAppears (getTooltipDelayMs());
}
