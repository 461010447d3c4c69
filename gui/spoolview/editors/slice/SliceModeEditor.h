#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"
#include "framework/api/ParameterValue.h"
#include "gui/spoolview/editors/EditorNormalizers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorOwner;
class VendrilEngine;

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}

/** Shows and edits one value per slice of the edit loop: an exploded pie whose wedges grow with
    the slices' values of one loop parameter (its list path + ".slices"), with a value bubble near
    the pointer. A drag that starts on a wedge's end pulls that wedge along its own ray; any other
    drag paints values across the slices it passes, as a linear ramp the shorter way round. While
    the mouse is held only the edit loop's list changes; the release copies the list, the slice
    boundaries (".snapTimes") and the slice count (".snapMode") to every other selected key. With
    no slices the editor shows only its dark disc and ignores the mouse. An editor whose parameter
    its normalizer cannot map shows the values and writes nothing.

    This class is also the plain editor of a linear parameter ("editLoop.gain", "editLoop.balance");
    the subclasses change the normalizer, the value text and the colours. Message thread. */
class SliceModeEditor : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** path names the loop parameter, for example "editLoop.gain". Starts hidden. */
    SliceModeEditor (EditorOwner& owner, const juce::String& path);
    ~SliceModeEditor() override;

    /** Takes the slice, slice-boundary and slice-count parameters from the engine, listens to the
        slice list (recorded with the connector) and shows it. Once only: later calls do nothing. */
    virtual void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    /** The slice list and the slice count that cuts the loop into slices; null before connect. */
    hrbControllableAPI::Parameter* getSlicesParameter() const noexcept { return slices.get(); }
    hrbControllableAPI::Parameter* getSnapModeParameter() const noexcept { return snapMode.get(); }

    /** Whether every slice holds the parameter's default (also with no slices). */
    bool holdsOnlyDefaults() const;

    /** Whether the parameter is connected and its normalizer maps its range. */
    bool isWritable() const noexcept { return writable; }

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    /** How the slice values spread over the pie; the plain editor's is linear. */
    virtual NormalizerChoice getNormalizerChoice() const;

    /** The colour of the ring at each wedge's end. */
    virtual juce::Colour getBarColour() const;

    /** The bubble's text for one entry of the slice list. */
    virtual juce::String getValueText (const hrbControllableAPI::ParameterValue& entry) const;

    /** Called after a drag changed an entry of the edit loop's list. */
    virtual void sliceValueChanged() {}

    /** Whether position i shows entry n − i − 1 (the slices play in reverse order). */
    virtual bool isMirrored() const { return false; }

    /** Called after a release has copied the lists to the selected keys. */
    virtual void editReleased() {}

    float toNormalized (const hrbControllableAPI::ParameterValue& entry) const;

    EditorOwner& owner;

private:
    int sliceCount() const noexcept { return cache.size(); }
    float getDisplayedValue (int position) const;
    hrbControllableAPI::ParameterValuePtr getSliceEntry (int position) const;
    void setSliceValue (int position, double value);
    bool refreshCache();
    void dragStep (juce::Point<float> pointer);
    void showText (const juce::String& text, juce::Point<float> anchor);
    void clearText();

    const juce::String path;
    double minimum = 0.0;
    double maximum = 1.0;
    hrbControllableAPI::ParameterPtr slices;
    hrbControllableAPI::ParameterPtr snapTimes;
    hrbControllableAPI::ParameterPtr snapMode;
    /** Normalized values of the slice list, in list order. */
    juce::Array<float> cache;
    bool grabbed = false;
    /** The slice the drag is on, −1 between drags. */
    int currentSlice = -1;
    juce::Point<float> grabPoint;
    std::unique_ptr<hrbControllableAPI::AutomationNormalizer> normalizer;
    bool writable = false;
    juce::Font font { 12.0f };
    juce::String valueText;
    juce::Point<int> textAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceModeEditor)
};
