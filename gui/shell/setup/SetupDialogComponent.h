#pragma once

#include "gui/shell/setup/MiscSetupComponent.h"
#include "gui/shell/setup/SoundbanksConfigComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** The content of the setup window: the tabs "Soundbanks" and "Preferences", and "Audio" (the
    device selector) when an audio device manager is given, as in the Standalone. 600 × 600.
    Message thread. */
class SetupDialogComponent final : public juce::Component
{
public:
    /** devices may be null (a plug-in): then there is no "Audio" tab. */
    explicit SetupDialogComponent (juce::AudioDeviceManager* devices);

    /** Undoes the preferences' bindings before the pages go. */
    ~SetupDialogComponent() override;

    /** Binds the preferences through the connector for as long as this component exists. */
    void connectPreferences (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    SoundbanksConfigComponent& getSoundbankPage() noexcept { return *soundbankPage; }
    MiscSetupComponent& getPreferencesPage() noexcept { return *preferencesPage; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    SoundbanksConfigComponent* soundbankPage;
    MiscSetupComponent* preferencesPage;
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupDialogComponent)
};

/** Shows the setup window ("Setup", centred on the main component): the soundbank page over the
    instance's library, the preferences bound to the settings while the window is open (the
    bindings are undone as its content goes, however the window closes), and with focusAudioTab
    the "Audio" tab when there is one. Message thread. */
void showSetupWindow (VendrilPlayerInstance& instance, DialogService& dialogs, juce::Component& mainComponent,
                      juce::AudioDeviceManager* devices, bool focusAudioTab);
