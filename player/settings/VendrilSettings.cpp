#include "player/settings/VendrilSettings.h"

#include "framework/lib/converters/DecibelValueConverter.h"
#include "framework/lib/converters/DecibelValueModifier.h"
#include "framework/lib/converters/InversionValueModifier.h"
#include "library/LibraryFolders.h"
#include "player/settings/GigaByteValueConverter.h"
#include "player/settings/GuiWidthValueConverter.h"
#include "player/settings/OutputBusValueConverter.h"
#include "player/settings/TooltipDelayValueConverter.h"

#include <cmath>
#include <mutex>

using hrbControllableAPI::Parameter;
using hrbControllableAPI::ParameterPtr;
using hrbControllableLib::ParameterTypes;

namespace
{
// The process-wide slot of the settings object. Every read of it happens under the lock. The
// lock is recursive so that a call from inside the constructor, on the creating thread, gets in
// and finds the construction mark; callers on other threads wait until the object is stored.
struct SettingsSlot
{
    std::recursive_mutex lock;
    std::weak_ptr<VendrilSettings> instance;
    bool underConstruction = false;

    // Objects whose last reference went on another thread than the message thread, waiting
    // there to be destroyed. getInstance takes one back rather than building another, so that
    // a thread that asks again and again while nobody holds the settings does not build an
    // object per call.
    juce::Array<VendrilSettings*> retired;

    // The addresses a destroying message is on its way for. Each retired object has one, and
    // only one is posted per address, so that taking an object back and dropping it again does
    // not flood the message queue. A message may outlive its object (destroyed when held again
    // and dropped on the message thread); it then finds the address unused, or finds another
    // retired object at it, which is as right to destroy.
    juce::Array<VendrilSettings*> messagesPosted;
};

// Never destroyed, so that a reference dropped during the process's exit still finds its lock.
SettingsSlot& settingsSlot()
{
    static auto* const slot = new SettingsSlot();
    return *slot;
}

constexpr int numOutputBuses = 16;

// The prelisten level in decibels: shown with two decimals, and nothing below −300 dB, which
// stores a level of 0.
constexpr double levelFloorDb = -300.0;
constexpr double minimumLevelDb = -30.0;
constexpr double maximumLevelDb = 3.0;
} // namespace

VendrilSettings::Ptr VendrilSettings::getInstance()
{
    auto& slot = settingsSlot();
    const std::lock_guard<std::recursive_mutex> hold (slot.lock);

    if (auto live = slot.instance.lock())
        return live;

    if (slot.underConstruction)
        return nullptr;

    if (! slot.retired.isEmpty())
    {
        Ptr takenBack (slot.retired.removeAndReturn (slot.retired.size() - 1), &VendrilSettings::destroy);
        slot.instance = takenBack;
        return takenBack;
    }

    struct ConstructionMark
    {
        explicit ConstructionMark (bool& flag) : mark (flag) { mark = true; }
        ~ConstructionMark() { mark = false; }
        bool& mark;
    };

    const ConstructionMark constructing (slot.underConstruction);
    Ptr created (new VendrilSettings(), &VendrilSettings::destroy);
    slot.instance = created;
    return created;
}

void VendrilSettings::destroy (VendrilSettings* settings)
{
    auto& slot = settingsSlot();

    // Under the lock, so that a construction on another thread never overlaps the destruction,
    // which saves the file the new object reads.
    const std::lock_guard<std::recursive_mutex> hold (slot.lock);

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        if (slot.messagesPosted.contains (settings) || juce::MessageManager::callAsync ([settings] { destroyRetired (settings); }))
        {
            slot.messagesPosted.addIfNotAlreadyThere (settings);
            slot.retired.add (settings);
            return;
        }
    }

    delete settings;
}

void VendrilSettings::destroyRetired (VendrilSettings* settings)
{
    auto& slot = settingsSlot();
    const std::lock_guard<std::recursive_mutex> hold (slot.lock);

    slot.messagesPosted.removeFirstMatchingValue (settings);

    // Gone from the list when getInstance took it back and it is held again.
    if (slot.retired.contains (settings))
    {
        slot.retired.removeFirstMatchingValue (settings);
        delete settings;
    }
}

VendrilSettings::VendrilSettings()
    : propertiesFile (SettingsFile::open()),
      enablePrelistenSyncOnStartup (*ParameterTypes::boolType().createParameter ("enablePrelistenSyncOnStartup")),
      enableMasterRealtimeStretching (*ParameterTypes::boolType().createParameter ("enableMasterRealtimeStretching")),
      enableMultipleOutputs (*enableMasterRealtimeStretching.getParameterDef().createForwardingCopy ("enableMultipleOutputs", nullptr)),
      prelistenLevel ("prelistenLevel"),
      prelistenLevelDb (*prelistenLevel.getParameterDef().createForwardingCopy ("prelistenLevelDb", nullptr)),
      prelistenOutputBus ("prelistenOutputBus"),
      renderCacheDirectoryName (*ParameterTypes::stringType().createParameter ("renderCacheDirectoryName")),
      renderCacheMaxSizeGb ("renderCacheMaxSizeGb"),
      renderCacheMinAvailableGb ("renderCacheMinAvailableGb"),
      guiWidthOnStartup ("guiWidthOnStartup"),
      tooltipDelayMs ("tooltipDelayMs")
{
    enablePrelistenSyncOnStartup.defaultValue.set (true);
    prepare (enablePrelistenSyncOnStartup.getParameterDef());

    enableMasterRealtimeStretching.defaultValue.set (false);
    prepare (enableMasterRealtimeStretching.getParameterDef());
    enableMultipleOutputs.getParameterDef().setValueModifier (new hrbControllableLib::InversionValueModifier());

    // −3 dB, as 10^−0.15 comes out in single precision: 0.70794576.
    prelistenLevel.defaultValue.set (static_cast<double> (std::pow (10.0f, -0.15f)));
    prepare (prelistenLevel.getParameterDef());
    prelistenLevelDb.getParameterDef().setValueModifier (new hrbControllableLib::DecibelValueModifier (levelFloorDb, 20.0, 1.0));
    prelistenLevelDb.getParameterDef().setValueConverter (new hrbControllableLib::DecibelValueConverter (levelFloorDb, 2));
    prelistenLevelDb.minimum.set (minimumLevelDb);
    prelistenLevelDb.maximum.set (maximumLevelDb);

    prelistenOutputBus.defaultValue.set (0);
    for (int bus = 0; bus < numOutputBuses; ++bus)
        prelistenOutputBus.choices.add (bus);
    prelistenOutputBus.getParameterDef().setValueConverter (new OutputBusValueConverter());
    prepare (prelistenOutputBus.getParameterDef());

    renderCacheDirectoryName.defaultValue.set (getUserDataFolder().getChildFile ("RenderCache").getFullPathName());
    prepare (renderCacheDirectoryName.getParameterDef());

    for (auto* size : { &renderCacheMaxSizeGb, &renderCacheMinAvailableGb })
    {
        size->defaultValue.set (size == &renderCacheMaxSizeGb ? 4.0 : 1.0);
        size->minimum.set (0.5);
        size->maximum.set (10.0);
        size->getParameterDef().setValueConverter (new GigaByteValueConverter());
        prepare (size->getParameterDef());
    }

    guiWidthOnStartup.defaultValue.set (GuiWidthValueConverter::medium);
    for (const int width : { GuiWidthValueConverter::small, GuiWidthValueConverter::medium, GuiWidthValueConverter::large })
        guiWidthOnStartup.choices.add (width);
    guiWidthOnStartup.getParameterDef().setValueConverter (new GuiWidthValueConverter());
    prepare (guiWidthOnStartup.getParameterDef());

    tooltipDelayMs.defaultValue.set (1000);
    tooltipDelayMs.minimum.set (50);
    tooltipDelayMs.maximum.set (TooltipDelayValueConverter::disabled);
    tooltipDelayMs.getParameterDef().setValueConverter (new TooltipDelayValueConverter());
    prepare (tooltipDelayMs.getParameterDef());

    // Listening starts once everything is loaded and the views are set up, so that building the
    // settings writes nothing into the file.
    for (auto* setting : storedSettings)
        setting->addListener (this, false);
}

VendrilSettings::~VendrilSettings()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* setting : storedSettings)
        setting->removeListener (this, false);

    // Saves what is still pending.
    propertiesFile.reset();
}

void VendrilSettings::prepare (hrbControllableAPI::ParameterDef& setting)
{
    loadSetting (setting);
    storedSettings.add (&setting);
}

void VendrilSettings::loadSetting (Parameter& setting)
{
    // A missing key leaves the default as it is: its text would not always read back as the
    // same number (the level's default has more digits than a double's text keeps). A text the
    // converter cannot read becomes what the converter makes of it, and the range limits that.
    if (propertiesFile->containsKey (setting.getName()))
        setting.getValue()->setFromString (propertiesFile->getValue (setting.getName()));
}

void VendrilSettings::parameterChanged (ParameterPtr parameter)
{
    if (parameter == nullptr || ! storedSettings.contains (parameter.get()))
        return;

    propertiesFile->setValue (parameter->getName(), parameter->getValue()->getAsString());
}

ParameterPtr VendrilSettings::getEnablePrelistenSyncOnStartupParameter() const { return &enablePrelistenSyncOnStartup.getParameter(); }
ParameterPtr VendrilSettings::getEnableMasterRealtimeStretchingParameter() const { return &enableMasterRealtimeStretching.getParameter(); }
ParameterPtr VendrilSettings::getEnableMultipleOutputsParameter() const { return &enableMultipleOutputs.getParameter(); }
ParameterPtr VendrilSettings::getPrelistenLevelParameter() const { return &prelistenLevel.getParameter(); }
ParameterPtr VendrilSettings::getPrelistenLevelDbParameter() const { return &prelistenLevelDb.getParameter(); }
ParameterPtr VendrilSettings::getPrelistenOutputBusParameter() const { return &prelistenOutputBus.getParameter(); }
ParameterPtr VendrilSettings::getRenderCacheDirectoryParameter() const { return &renderCacheDirectoryName.getParameter(); }
ParameterPtr VendrilSettings::getRenderCacheMaxSizeGbParameter() const { return &renderCacheMaxSizeGb.getParameter(); }
ParameterPtr VendrilSettings::getRenderCacheMinAvailableGbParameter() const { return &renderCacheMinAvailableGb.getParameter(); }
ParameterPtr VendrilSettings::getGuiWidthOnStartupParameter() const { return &guiWidthOnStartup.getParameter(); }
ParameterPtr VendrilSettings::getTooltipDelayMsParameter() const { return &tooltipDelayMs.getParameter(); }

// A lone flag that publishes no other data, so a relaxed read is enough.
bool VendrilSettings::isMasterRealtimeStretchingEnabled() const noexcept
{
    return enableMasterRealtimeStretching.getDirect()->load (std::memory_order_relaxed);
}

bool VendrilSettings::isPrelistenSyncOnStartupEnabled() const noexcept
{
    return enablePrelistenSyncOnStartup.getDirect()->load (std::memory_order_relaxed);
}

juce::File VendrilSettings::getFolder (const juce::String& key) const
{
    const auto path = propertiesFile->getValue (key);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void VendrilSettings::setFolder (const juce::String& key, const juce::File& folder)
{
    propertiesFile->setValue (key, folder.getFullPathName());
    propertiesFile->saveNow();
}

juce::File VendrilSettings::getSampleFolder() const { return getFolder ("sampleFolder"); }
juce::File VendrilSettings::getUserbankFolder() const { return getFolder ("userbankFolder"); }
void VendrilSettings::setSampleFolder (const juce::File& folder) { setFolder ("sampleFolder", folder); }
void VendrilSettings::setUserbankFolder (const juce::File& folder) { setFolder ("userbankFolder", folder); }

juce::File VendrilSettings::getExportFolder() const
{
    const auto path = propertiesFile->getValue ("exportFolder");
    auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : getUserDataFolder().getChildFile ("ExportedLoops");
    folder.createDirectory();
    return folder;
}
