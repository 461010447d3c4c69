/*
 * Supplies the default receiver of userbank warnings: one instance, built on first use, that
 * passes each text to JUCE's asynchronous alert window.
 */
#include "player/userbank/UserbankWarnings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct AlertBoxWarnings final : UserbankWarnings
{
    void showWarning (const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    }
};
} // namespace

UserbankWarnings& UserbankWarnings::alertBoxes()
{
    static AlertBoxWarnings warnings;
    return warnings;
}
