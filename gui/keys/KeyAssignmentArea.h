#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"
#include "gui/keys/JobQueueProgressBar.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/keys/TwinKeyboardComponent.h"
#include "gui/look/ImageButtonLookAndFeel.h"
#include "player/settings/VendrilSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}
class ScreenShell;
class VendrilPlayerInstance;

/** A click on the master gain label puts "master.gainDb" back to its default. */
class MasterGainLabelListener final : public juce::MouseListener
{
public:
    explicit MasterGainLabelListener (hrbControllableAPI::Parameter& masterGain) : gain (&masterGain) {}

    void mouseDown (const juce::MouseEvent&) override;

private:
    const hrbControllableAPI::ParameterPtr gain;
};

/** The lower strip of the main component: the twin keyboard with the controls around it (undo and
    redo, trigger play mode, random replacement of the selected keys' samples, the mapping mode of
    key drags, the edit loop's tempo and output bus, the loop view's snap, the master volume) and
    the progress of the sample preparation queue.

    It follows the undo history, the keyboard's selection, the trigger play mode parameters and the
    master realtime stretching setting, and refreshes its buttons on every change of them. Message
    thread. */
class KeyAssignmentArea final : public juce::Component,
                                public juce::ChangeListener,
                                public hrbControllableAPI::ParameterChangeListener,
                                public juce::Button::Listener,
                                public juce::ComboBox::Listener
{
public:
    /** The shell (null: none) gives the snap box its selector and caption, and goes to the
        keyboard. */
    explicit KeyAssignmentArea (ScreenShell* shell = nullptr);
    ~KeyAssignmentArea() override;

    /** Binds the controls to the instance's engine and undo history; the connector undoes the
        bindings it records. May run again: every listener stays registered once and the gain
        label gets a new click listener. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    TwinKeyboardComponent& getKeyboard() noexcept { return keyboard; }

    /** Makes "editLoopIndex" tell its listeners again, so that every view of the edit loop shows
        it anew. */
    void renotifyEditLoopIndex();

    /** Undo/redo, trigger play mode and random replacement. */
    void buttonClicked (juce::Button* button) override;

    /** The tempo and bus boxes: once their binding has written the edit loop, the other selected
        keys get the same value. */
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** Refreshes the buttons from the undo history, the selection and the trigger play mode. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    /** Loads samples of other instruments of the same kind onto the selected keys, as one
        transaction. */
    void replaceSamplesAtRandom();
    bool anySoundbankTakesPartInRandomReplacement() const;
    void updateOutputBusVisibility();

    ScreenShell* const shell;
    VendrilPlayerInstance* instance = nullptr;
    std::unique_ptr<SelectionWriter> selectionWriter;
    hrbControllableAPI::ParameterPtr triggerPlayMode, triggerPlayModeAvailable, clipping;
    /** The shell's snap selector, which the snap box shows once connected; null before. */
    hrbControllableAPI::ParameterPtr snapMode;
    // The settings stay while the area follows one of their parameters.
    const VendrilSettings::Ptr settings;
    const hrbControllableAPI::ParameterPtr realtimeStretching;
    std::unique_ptr<MasterGainLabelListener> gainLabelListener;

    // Declared before the children, the look outlives every child that uses it.
    ImageButtonLookAndFeel look { *this };

    juce::Label bpmLabel { "new label", "BPM" };
    juce::Label snapLabel { "new label", "Spoolview Snap" };
    JobQueueProgressBar progressBar;
    juce::ImageButton redoButton { "redo" };
    juce::ImageButton undoButton { "undo" };
    TwinKeyboardComponent keyboard { shell };
    juce::ComboBox mapModeCombo { "mapModeCombo" };
    juce::ImageButton playButton { "play" };
    juce::ImageButton rndButton { "rnd" };
    juce::Slider gainSlider { "master.gainDb" };
    juce::Label gainLabel { "master.gainDb", "label text" };
    juce::ComboBox snapCombo { "snapCombo" };
    juce::ComboBox bpmCombo { "editLoop.audibleBpm" };
    juce::ComboBox busCombo { "editLoop.outputBus" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyAssignmentArea)
};
