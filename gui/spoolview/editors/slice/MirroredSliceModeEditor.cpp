/*
 * Extends the slice editor with two preparation flags and a reversal flag read from the engine.
 * The preparation flags are listened to and only recolour the rings, while the reversal flag is
 * read whenever the base class converts a pie position into a list index.
 */
#include "gui/spoolview/editors/slice/MirroredSliceModeEditor.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/PreparationColour.h"
#include "player/engine/VendrilEngine.h"

MirroredSliceModeEditor::MirroredSliceModeEditor (EditorOwner& editorOwner, const juce::String& parameterPath)
    : SliceModeEditor (editorOwner, parameterPath)
{
}

MirroredSliceModeEditor::~MirroredSliceModeEditor()
{
    // Only the two flags registered in connect are removed here; the base destructor removes the
    // listener on the slice list.
    for (auto* flag : { adjusting.get(), rendering.get() })
        if (flag != nullptr)
            flag->removeListener (this, false);
}

void MirroredSliceModeEditor::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine)
{
    if (adjusting == nullptr)
    {
        auto& dispatcher = engine.getDispatcher();
        adjusting = dispatcher.getParameter ("editLoop.adjusting");
        rendering = dispatcher.getParameter ("editLoop.rendering");
        globalReverse = dispatcher.getParameter ("editLoop.globalReverse");

        for (auto* flag : { adjusting.get(), rendering.get() })
        {
            if (flag == nullptr)
                continue;

            flag->addListener (this, false);
            connector.addConnection (this, nullptr, flag, this, false, nullptr);
        }
    }

    // The base ends by calling the virtual parameterChanged with the slice list, which lands in
    // the override below, so the flags are fetched first.
    SliceModeEditor::connect (connector, engine);
}

void MirroredSliceModeEditor::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    // A flag changes no wedge length, so a repaint is enough and the slice cache is not read
    // again.
    if (parameter == adjusting || parameter == rendering)
        repaint();
    else
        SliceModeEditor::parameterChanged (parameter);
}

juce::Colour MirroredSliceModeEditor::getBarColour() const
{
    return preparationColour (adjusting, rendering, isMouseButtonDown());
}

bool MirroredSliceModeEditor::isMirrored() const
{
    return globalReverse != nullptr && globalReverse->getValue()->getAsBool();
}

void MirroredSliceModeEditor::editReleased()
{
    // The base calls this last in mouseUp, so the selected keys have been handed the new lists
    // before they are marked.
    owner.getSelectionWriter().markAdjusting();
}
