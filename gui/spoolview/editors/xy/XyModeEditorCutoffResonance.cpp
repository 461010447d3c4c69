/*
 * Lets the user set the edit loop's filter cutoff across a pad and its resonance up it, with
 * filter type and slope in two combo boxes. The base class handles the two axes; the code here
 * owns the boxes and their parameters. The constructor only styles the boxes: they act on the
 * engine once connect has fetched the parameters and bound a listener to each box. Choices and
 * resets both reach the selected keys by way of the owner.
 */
#include "gui/spoolview/editors/xy/XyModeEditorCutoffResonance.h"

#include "framework/api/ParameterValue.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/EditorValueTexts.h"
#include "player/engine/VendrilEngine.h"

XyModeEditorCutoffResonance::XyModeEditorCutoffResonance (EditorOwner& editorOwner)
    : XyModeEditor (editorOwner, { "Cutoff", "editLoop.filterFrequency.xyMode", { NormalizerChoice::Kind::squareRoot, 0.0f } },
                    { "Resonance", "editLoop.filterQ.xyMode", { NormalizerChoice::Kind::logarithmic, 0.0f } })
{
    for (auto* box : { &typeBox, &slopeBox })
    {
        box->setLookAndFeel (&popupLook);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
        addAndMakeVisible (box);
    }
}

XyModeEditorCutoffResonance::~XyModeEditorCutoffResonance()
{
    // The listeners are declared after the boxes and so are destroyed before them; detaching first
    // keeps a box from holding a pointer to a dead listener.
    for (auto* box : { &typeBox, &slopeBox })
    {
        box->removeListener (typeListener.get());
        box->removeListener (slopeListener.get());
        box->setLookAndFeel (nullptr);
    }
}

void XyModeEditorCutoffResonance::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    // Read before the base call, which fills xParameter; afterwards a first call would look like a
    // repeat.
    const bool first = xParameter == nullptr;
    XyModeEditor::connect (connector, engine);

    if (! first)
        return;

    auto& dispatcher = engine.getDispatcher();
    type = dispatcher.getParameter ("editLoop.filterType");
    slope = dispatcher.getParameter ("editLoop.filterSlope");

    typeListener = MultiSelectionComboBoxListener::bind (connector, typeBox, type.get(), owner, false);
    slopeListener = MultiSelectionComboBoxListener::bind (connector, slopeBox, slope.get(), owner, false);
}

void XyModeEditorCutoffResonance::resetExtras()
{
    for (auto* parameter : { type.get(), slope.get() })
    {
        if (parameter == nullptr)
            continue;

        // The edit loop takes the default first, because the writer is given only the parameter
        // and works from its current value.
        parameter->getValue()->copyFrom (*parameter->getDefaultValue());
        owner.getSelectionWriter().applyToSelectedKeys (*parameter);
    }
}

void XyModeEditorCutoffResonance::resized()
{
    XyModeEditor::resized();
    const int w = getWidth();
    const int h = getHeight();
    // The boxes stand either side of the middle, 4 pixels apart: at 360 × 360 the type box spans
    // 118 to 178 and the slope box starts at 182, both 45 from the top and 20 high.
    typeBox.setBounds (w / 2 - w / 6 - 2, h / 8, w / 6, h / 18);
    slopeBox.setBounds (w / 2 + 2, h / 8, w / 6, h / 18);
}

bool XyModeEditorCutoffResonance::hitTest (int x, int y)
{
    // JUCE asks a parent's hitTest before it looks at the children, so without the two bounds a
    // click on a box outside the base's area would never arrive.
    return XyModeEditor::hitTest (x, y) || typeBox.getBounds().contains (x, y) || slopeBox.getBounds().contains (x, y);
}

void XyModeEditorCutoffResonance::getValueTexts (juce::String& xText, juce::String& yText) const
{
    xText = EditorValueTexts::hertz (getXValue());
    yText = EditorValueTexts::quality (getYValue());
}
