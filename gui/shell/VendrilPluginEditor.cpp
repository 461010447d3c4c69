#include "gui/shell/VendrilPluginEditor.h"

#include "gui/shell/SharedTooltipWindow.h"
#include "gui/shell/VendrilBoundsConstrainer.h"
#include "gui/shell/VendrilMainComponent.h"
#include "player/processor/PluginIdentity.h"
#include "player/settings/VendrilSettings.h"

namespace
{
ScreensPlayerGUI& getScreens (VendrilPluginProcessor& processor)
{
    return dynamic_cast<ScreensPlayerGUI&> (processor.getPlayerInstance().getGuiHolder());
}

/** The main component's aspect, at least 444 pixels wide, and within the display less the host's
    margin below the window. */
std::unique_ptr<juce::ComponentBoundsConstrainer> constrainTo (const juce::Component& mainComponent)
{
    int width = 0, height = 0; // the main component's size, which the editor takes as it is
    return createBoundsConstrainer (width, height, false, true, mainComponent, VendrilPluginEditor::getHostMargin ({}));
}
} // namespace

VendrilPluginEditor::VendrilPluginEditor (VendrilPluginProcessor& pluginProcessor, juce::AudioDeviceManager* devices)
    : juce::AudioProcessorEditor (pluginProcessor),
      MainApplicationCommandTarget (pluginProcessor.getPlayerInstance(), getScreens (pluginProcessor), devices),
      commands (pluginProcessor.getPlayerInstance().getCommandManager()),
      mainComponent (*pluginProcessor.getPlayerInstance().getGuiHolder().getMainComponent()),
      constrainer (constrainTo (mainComponent)),
      tooltipDelay (VendrilSettings::getInstance()->getTooltipDelayMsParameter())
{
    setName (PluginIdentity::productName);
    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);
    addAndMakeVisible (mainComponent);

    setConstrainer (constrainer.get());
    addAndMakeVisible (resizeCorner);

    // The size the screens were made at: JUCE scales every window by the display's scale itself.
    setSize (mainComponent.getWidth(), mainComponent.getHeight());

    acquireSharedTooltipWindow();
    tooltipDelay->addListener (this, false);
    applyTooltipDelay();

    setWantsKeyboardFocus (true);
    startTimer (startUpIntervalMs);
}

VendrilPluginEditor::~VendrilPluginEditor()
{
    // Prelisten does not go on playing behind a closed window.
    if (auto* main = dynamic_cast<VendrilMainComponent*> (&mainComponent))
        main->getBrowserScreen().getPrelistenArea().setPlaying (false);

    // A drag image dropped a moment ago still fades out on a window of its own, which the
    // desktop's animator owns. Left to the animator, that window would be destroyed with the
    // desktop at the very end of a Standalone's quit, after the connection to the display has
    // closed, and crash. Running animations end here at their final state instead; other windows
    // of this plug-in that are sliding or fading just arrive at once.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);

    // The main component stays with the GUI holder for the next window.
    removeAllChildren();
    if (commands.getFirstCommandTarget (0) == this)
        commands.setFirstCommandTarget (nullptr);
    tooltipDelay->removeListener (this, false);
    releaseSharedTooltipWindow();
}

int VendrilPluginEditor::getHostMargin (const juce::PluginHostType& host)
{
    if (host.isAbletonLive())
        return 32;
    if (host.isProTools())
        return 100;
    return 80;
}

void VendrilPluginEditor::resized()
{
    resizeCorner.setBounds (getWidth() - resizeCornerSize, getHeight() - resizeCornerSize, resizeCornerSize, resizeCornerSize);
    mainComponent.setBounds (getLocalBounds());
}

void VendrilPluginEditor::visibilityChanged()
{
    constrainer->checkComponentBounds (this);
}

void VendrilPluginEditor::timerCallback()
{
    auto& owner = dynamic_cast<VendrilPluginProcessor&> (processor);

    // While the library brings its tables up to date, the first start waits for the next tick.
    if (! isShowing() || ! mainComponent.isShowing() || owner.getPlayerInstance().getLibraryDatabase().isUpdatingTables())
        return;

    stopTimer();
    owner.getPlayerInstance().runFirstStartActions (owner.wasStateRestored(), firstStartTempo);
    grabKeyboardFocus();
}

void VendrilPluginEditor::parameterChanged (juce::ReferenceCountedObjectPtr<hrbControllableAPI::Parameter>)
{
    applyTooltipDelay();
}

juce::AudioProcessorEditor* VendrilEditorFactory::createEditor (VendrilPluginProcessor& processor)
{
    return new VendrilPluginEditor (processor, deviceManagerSource != nullptr ? deviceManagerSource() : nullptr);
}
