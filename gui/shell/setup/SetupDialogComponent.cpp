/*
 * Assembles the tabbed setup content and opens it in a dialog. showSetupWindow creates the
 * connector, fills the soundbank page, picks the tab, binds the preferences and only then passes
 * the finished content to the dialog service. The content keeps a reference to the connector, so
 * the bindings last beyond that function and end in the content's destructor.
 */
#include "gui/shell/setup/SetupDialogComponent.h"

#include "gui/look/Palette.h"

#include <juce_audio_utils/juce_audio_utils.h>

SetupDialogComponent::SetupDialogComponent (juce::AudioDeviceManager* devices)
{
    addAndMakeVisible (tabs);
    tabs.setTabBarDepth (30);

    // The true passed to addTab makes the tabs delete their pages, so the raw page pointers must
    // not be deleted here and are valid only while the tabs hold the pages.
    soundbankPage = new SoundbanksConfigComponent();
    tabs.addTab ("Soundbanks", Palette::panelColour, soundbankPage, true);
    preferencesPage = new MiscSetupComponent();
    tabs.addTab ("Preferences", Palette::panelColour, preferencesPage, true);

    // The selector offers no audio inputs (0 to 0), exactly two outputs shown as a stereo pair,
    // and MIDI inputs but no MIDI output.
    if (devices != nullptr)
        tabs.addTab ("Audio", Palette::panelColour, new juce::AudioDeviceSelectorComponent (*devices, 0, 0, 2, 2, true, false, true, false), true);

    tabs.setCurrentTabIndex (0, true);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, Palette::panelColour);
    tabs.setColour (juce::TabbedComponent::outlineColourId, Palette::backgroundColour);

    setSize (600, 600);
}

SetupDialogComponent::~SetupDialogComponent()
{
    // Null if connectPreferences was never called. The destructor's body runs before the members
    // go, so the bound controls still exist here.
    if (bindings != nullptr)
        bindings->disconnectAll();
}

void SetupDialogComponent::connectPreferences (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance)
{
    bindings = &connector;
    preferencesPage->connect (connector, instance);
}

void SetupDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour);
}

void SetupDialogComponent::resized()
{
    tabs.setBounds (getLocalBounds().reduced (3));
}

void showSetupWindow (VendrilPlayerInstance& instance, DialogService& dialogs, juce::Component& mainComponent,
                      juce::AudioDeviceManager* devices, bool focusAudioTab)
{
    const juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector (
        new hrbControllableToolbox::ControllableComponentConnector());

    auto content = std::make_unique<SetupDialogComponent> (devices);
    content->getSoundbankPage().initialise (instance.getLibraryDatabase(), dialogs);
    // "Audio" is added last, so with three tabs it has index 2. Without devices the last tab would
    // be "Preferences", hence the second condition.
    if (focusAudioTab && devices != nullptr)
        content->getTabs().setCurrentTabIndex (content->getTabs().getNumTabs() - 1, true);
    content->connectPreferences (*connector, instance);

    DialogService::DialogRequest request;
    request.title = "Setup";
    request.background = juce::Colours::black;
    request.resizable = true;
    request.centreAround = &mainComponent;
    dialogs.showDialog (std::move (content), request);
}
