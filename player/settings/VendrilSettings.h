#pragma once

#include "framework/handle/ParameterHandles.h"
#include "player/settings/SettingsFile.h"

#include <memory>

/** The preferences every plug-in instance of the process shares and that survive a restart of
    the host: prelisten behaviour, master real-time stretching, the render cache's folder and
    limits, the editor's start-up width and the tooltip delay. Each is a parameter, so widgets bind
    to them and engine objects listen to them like to any other parameter. They are stored in the
    settings file (SettingsFile) under their names, as the text of their converters, together with
    the last sample and userbank folders.

    One object exists while anybody holds a reference: every plug-in processor holds one for its
    whole life, and after the last holder has gone the next getInstance builds a fresh object that
    reads the file again.

    Threads: getInstance may be called on any thread but the audio thread. Objects that use the
    settings on the audio, preparation or housekeeping threads take their reference when they are
    built and release it on the message thread. The settings parameters may be written on any
    thread; they are stored on the message thread. The last reference should go on the message
    thread: when it goes elsewhere, the object is handed to the message thread to be destroyed,
    since destroying it stops its listeners and saves the file; until then, getInstance takes it
    back instead of building another. */
class VendrilSettings : public hrbControllableAPI::ParameterChangeListener
{
public:
    using Ptr = std::shared_ptr<VendrilSettings>;

    /** The settings object, built on the first call after none was held. Null only for a call
        made on the creating thread while the object is being built (from inside the
        constructor). A call on another thread during the construction waits for it and gets the
        new object. Allocates and reads the settings file when it builds the object. */
    static Ptr getInstance();

    ~VendrilSettings() override;

    /** The parameters, in the order they are made. "enableMultipleOutputs" is the negation of
        "enableMasterRealtimeStretching", "prelistenLevelDb" the prelisten level in decibels; both
        views are stored through the parameter they show. */
    hrbControllableAPI::ParameterPtr getEnablePrelistenSyncOnStartupParameter() const;
    hrbControllableAPI::ParameterPtr getEnableMasterRealtimeStretchingParameter() const;
    hrbControllableAPI::ParameterPtr getEnableMultipleOutputsParameter() const;
    hrbControllableAPI::ParameterPtr getPrelistenLevelParameter() const;
    hrbControllableAPI::ParameterPtr getPrelistenLevelDbParameter() const;
    hrbControllableAPI::ParameterPtr getPrelistenOutputBusParameter() const;
    hrbControllableAPI::ParameterPtr getRenderCacheDirectoryParameter() const;
    hrbControllableAPI::ParameterPtr getRenderCacheMaxSizeGbParameter() const;
    hrbControllableAPI::ParameterPtr getRenderCacheMinAvailableGbParameter() const;
    hrbControllableAPI::ParameterPtr getGuiWidthOnStartupParameter() const;
    hrbControllableAPI::ParameterPtr getTooltipDelayMsParameter() const;

    /** Lock-free reads of the stored flags, for any thread, the audio thread included. */
    bool isMasterRealtimeStretchingEnabled() const noexcept;
    bool isPrelistenSyncOnStartupEnabled() const noexcept;

    /** The last folder of the sample file chooser; the user's Documents folder before one was
        chosen. Any thread. */
    juce::File getSampleFolder() const;

    /** The last folder of the userbank file chooser, the same way. Any thread. */
    juce::File getUserbankFolder() const;

    /** Remember the folder and save the settings file at once. Message thread. */
    void setSampleFolder (const juce::File& folder);
    void setUserbankFolder (const juce::File& folder);

    /** The folder under "exportFolder" (which the program reads but never writes), else
        "ExportedLoops" in the user data folder; created when it does not exist. Any thread. */
    juce::File getExportFolder() const;

    /** The settings file. Message thread for anything that saves. */
    juce::PropertiesFile& getPropertiesFile() noexcept { return *propertiesFile; }

    /** Stores a changed setting under its name as its converter's text. Registered as an
        asynchronous listener, so it runs on the message thread whatever thread wrote the
        setting. Other parameters are ignored. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    VendrilSettings();

    // The deleter of every reference: destroys under the settings lock on the message thread,
    // and from any other thread hands the object over to it.
    static void destroy (VendrilSettings* settings);
    static void destroyRetired (VendrilSettings* settings);

    void prepare (hrbControllableAPI::ParameterDef& setting);
    void loadSetting (hrbControllableAPI::Parameter& setting);
    juce::File getFolder (const juce::String& key) const;
    void setFolder (const juce::String& key, const juce::File& folder);

    // The properties file comes first: the settings are loaded from it as they are made.
    std::unique_ptr<SettingsFile> propertiesFile;

    hrbControllableHandle::BoolParamDefHandle enablePrelistenSyncOnStartup;
    hrbControllableHandle::BoolParamDefHandle enableMasterRealtimeStretching;
    hrbControllableHandle::BoolParamDefHandle enableMultipleOutputs;
    hrbControllableHandle::FloatParamDefHandle prelistenLevel;
    hrbControllableHandle::FloatParamDefHandle prelistenLevelDb;
    hrbControllableHandle::IntParamDefHandle prelistenOutputBus;
    hrbControllableHandle::StringParamDefHandle renderCacheDirectoryName;
    hrbControllableHandle::FloatParamDefHandle renderCacheMaxSizeGb;
    hrbControllableHandle::FloatParamDefHandle renderCacheMinAvailableGb;
    hrbControllableHandle::IntParamDefHandle guiWidthOnStartup;
    hrbControllableHandle::IntParamDefHandle tooltipDelayMs;

    // The nine settings that are stored, in the order they are made.
    juce::Array<hrbControllableAPI::Parameter*> storedSettings;

    JUCE_DECLARE_NON_COPYABLE (VendrilSettings)
};
