/*
 * Styles a fixed set of preference controls, places them in rows and pairs each with the setting
 * it edits. The constructor builds everything without a player instance; connect then stores the
 * instance and hands the pairs to a connector. The output row depends on the engine behind that
 * instance: parameterChanged and resized both ask multipleOutputsActive, so the row's visibility
 * and the offset of the rows below it follow the same answer. A change of the real-time stretching
 * setting runs that check again.
 */
#include "gui/shell/setup/MiscSetupComponent.h"

#include "gui/look/Palette.h"
#include "player/settings/VendrilSettings.h"

namespace
{
constexpr float labelFontHeight = 15.0f;

void styleLabel (juce::Label& label)
{
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    // tooltipValue is styled here too, so it displays the delay but cannot be typed into, unlike
    // the editors beside the other sliders.
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}

// Without a text box the width 80 and height 20 have no effect; a separate editor or label shows
// the value. No interval is given, so the slider moves continuously from 0 to 10.
void styleSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    slider.setRange (0.0, 10.0);
}

void styleEditor (juce::TextEditor& editor)
{
    editor.setMultiLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (true);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (true);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
}

void styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
}
} // namespace

MiscSetupComponent::MiscSetupComponent()
    : realtimeStretchingSetting (VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter())
{
    // setName changes only the component's name; the visible button text stays the one given in
    // the header.
    realtimeStretching.setName ("masterRealtimeStretching");
    multipleOutputs.setName ("multipleOutputs");
    prelistenSync.setName ("prelistenSync");
    // addAndMakeVisible shows each toggle, so the hiding of multipleOutputs has to come after this
    // loop.
    for (auto* toggle : { &realtimeStretching, &multipleOutputs, &prelistenSync })
    {
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (toggle);
    }
    // The Standalone has a single pair of outputs.
    multipleOutputs.setVisible (! juce::JUCEApplicationBase::isStandaloneApp());

    for (auto* label : { &cacheFolderLabel, &maxSizeLabel, &minFreeLabel, &windowSizeLabel, &tooltipLabel, &tooltipValue })
        styleLabel (*label);
    for (auto* slider : { &levelSlider, &maxSizeSlider, &minFreeSlider, &tooltipSlider })
        styleSlider (*slider);
    for (auto* editor : { &maxSizeEditor, &minFreeEditor, &cacheFolder.getTextEditor() })
        styleEditor (*editor);
    levelEditor.setColour (juce::TextEditor::textColourId, juce::Colours::black);

    styleComboBox (outputBox);
    styleComboBox (windowSizeBox);
    windowSizeBox.setEditableText (false);
    windowSizeBox.setJustificationType (juce::Justification::centredLeft);
    windowSizeBox.setTextWhenNothingSelected ({});
    windowSizeBox.setTextWhenNoChoicesAvailable ("(no choices)");

    cacheFolder.setBrowseOptions ("Select the folder for the temporary render cache files", {},
                                  juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), true);

    // The list's type is spelled out because the controls have different classes, from which no
    // common element type can be deduced.
    for (auto* child : std::initializer_list<juce::Component*> { &levelLabel, &levelSlider, &levelEditor, &outputLabel, &outputBox,
                                                                 &cacheFolderLabel, &cacheFolder, &maxSizeLabel, &maxSizeEditor,
                                                                 &maxSizeSlider, &minFreeLabel, &minFreeEditor, &minFreeSlider,
                                                                 &windowSizeLabel, &windowSizeBox, &tooltipLabel, &tooltipSlider, &tooltipValue })
        addAndMakeVisible (child);

    // From here on a change can arrive before connect has run; multipleOutputsActive then finds no
    // instance and answers false. The same holds for the resized call that setSize makes.
    realtimeStretchingSetting->addListener (this, false);
    setSize (600, 400);
}

MiscSetupComponent::~MiscSetupComponent()
{
    // The setting comes from the shared settings object and can outlive the page, so a page still
    // registered would be called after its end.
    realtimeStretchingSetting->removeListener (this, false);
}

void MiscSetupComponent::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& playerInstance)
{
    // Kept without ownership: every later resize or setting change goes through this pointer, so
    // the instance must stay alive as long as the page.
    instance = &playerInstance;
    const auto settings = VendrilSettings::getInstance();
    // Where a slider has an editor or label beside it, both are paired with the same parameter and
    // so work on one value.
    const std::pair<juce::Component*, hrbControllableAPI::ParameterPtr> bindings[] = {
        { &realtimeStretching, settings->getEnableMasterRealtimeStretchingParameter() },
        { &multipleOutputs, settings->getEnableMultipleOutputsParameter() },
        { &prelistenSync, settings->getEnablePrelistenSyncOnStartupParameter() },
        { &levelSlider, settings->getPrelistenLevelDbParameter() },
        { &levelEditor, settings->getPrelistenLevelDbParameter() },
        { &outputBox, settings->getPrelistenOutputBusParameter() },
        { &cacheFolder, settings->getRenderCacheDirectoryParameter() },
        { &maxSizeEditor, settings->getRenderCacheMaxSizeGbParameter() },
        { &maxSizeSlider, settings->getRenderCacheMaxSizeGbParameter() },
        { &minFreeEditor, settings->getRenderCacheMinAvailableGbParameter() },
        { &minFreeSlider, settings->getRenderCacheMinAvailableGbParameter() },
        { &windowSizeBox, settings->getGuiWidthOnStartupParameter() },
        { &tooltipSlider, settings->getTooltipDelayMsParameter() },
        { &tooltipValue, settings->getTooltipDelayMsParameter() },
    };
    for (const auto& [component, setting] : bindings)
        connector.connect (*component, setting.get(), -1);

    // Called by hand because binding need not change the setting, and the output row must fit the
    // new instance at once.
    parameterChanged (realtimeStretchingSetting);
}

bool MiscSetupComponent::multipleOutputsActive() const
{
    return instance != nullptr && instance->getEngine().multipleOutputsActive();
}

// The argument is not read: what counts is the engine's present state, not the value that changed.
void MiscSetupComponent::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    const bool shown = multipleOutputsActive();
    outputLabel.setVisible (shown);
    outputBox.setVisible (shown);
    // Showing or hiding a child does not lay out its parent again, so the rows below would
    // otherwise keep their old offset.
    resized();
}

void MiscSetupComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour);
}

// With the output row at 170, the cache folder row sits at 100 + 132 = 232; without it, at 70 +
// 132 = 202. The last row ends at m + 360, which is 460 or 430, so the container has to give the
// page more height than the 400 set in the constructor.
void MiscSetupComponent::resized()
{
    const int w = getWidth();
    // The rows below the output row move up by its height and gap while it is hidden.
    const int m = multipleOutputsActive() ? 100 : 70;

    realtimeStretching.setBounds (8, 32, w - 16, 24);
    multipleOutputs.setBounds (8, 56, w - 16, 24);
    prelistenSync.setBounds (8, 88, w - 16, 24);
    levelLabel.setBounds (9, 136, 176, 24);
    levelSlider.setBounds (190, 136, 98, 24);
    levelEditor.setBounds (296, 136, 60, 24);
    outputLabel.setBounds (8, 170, 176, 24);
    outputBox.setBounds (191, 170, 153, 24);
    cacheFolderLabel.setBounds (8, m + 132, 176, 24);
    // The wide controls hang on the right edge and end 8 pixels before it, while the labels stay
    // at the left. At a width of 600 the folder box starts at 204, 20 pixels after its label;
    // below 580 the two would overlap.
    cacheFolder.setBounds (w - 396, m + 132, 388, 24);
    maxSizeLabel.setBounds (8, m + 169, 328, 24);
    maxSizeEditor.setBounds (w - 236, m + 169, 66, 24);
    maxSizeSlider.setBounds (w - 164, m + 169, 156, 24);
    minFreeLabel.setBounds (8, m + 204, 328, 24);
    minFreeEditor.setBounds (w - 236, m + 204, 66, 24);
    minFreeSlider.setBounds (w - 164, m + 204, 156, 24);
    windowSizeLabel.setBounds (8, m + 296, 176, 24);
    windowSizeBox.setBounds (191, m + 296, 153, 24);
    tooltipLabel.setBounds (9, m + 336, 176, 24);
    tooltipSlider.setBounds (190, m + 336, 98, 24);
    tooltipValue.setBounds (296, m + 336, 200, 24);
}
