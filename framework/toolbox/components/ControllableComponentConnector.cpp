/*
 * Ties the widgets of a component tree to parameters and keeps each pair in step through
 * listeners. A component's name, prefixed by its named ancestors, selects the parameter; the
 * widget's class then selects the listeners. Each tie is recorded in connections, which
 * disconnectAll later uses to undo the registrations. Those records hold raw pointers, so a
 * parameter must outlive its connection. Desktop overlays for text editors are a separate pass
 * over the tree, with their own list.
 */
#include "framework/toolbox/components/ControllableComponentConnector.h"

#include "framework/toolbox/components/FileChooserTextEditor.h"
#include "framework/toolbox/widgets/ButtonChangeListener.h"
#include "framework/toolbox/widgets/ChoiceButtonChangeListener.h"
#include "framework/toolbox/widgets/ChoiceSliderChangeListener.h"
#include "framework/toolbox/widgets/CombinedTextEditorListener.h"
#include "framework/toolbox/widgets/ComboBoxChangeListener.h"
#include "framework/toolbox/widgets/LabelChangeListener.h"
#include "framework/toolbox/widgets/ParameteChoiceSliderListener.h"
#include "framework/toolbox/widgets/ParameterButtonListener.h"
#include "framework/toolbox/widgets/ParameterChoiceButtonListener.h"
#include "framework/toolbox/widgets/ParameterComboBoxListener.h"
#include "framework/toolbox/widgets/ParameterLabelListener.h"
#include "framework/toolbox/widgets/ParameterSliderListener.h"
#include "framework/toolbox/widgets/ParameterToggleButtonListener.h"
#include "framework/toolbox/widgets/SliderChangeListener.h"
#include "framework/toolbox/widgets/ToggleButtonChangeListener.h"

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

namespace
{
// A missing list and an empty one both count as no choices, so a slider then gets the plain slider
// listeners.
bool hasChoices (const Parameter& parameter)
{
    const auto* choices = parameter.getChoices();
    return choices != nullptr && choices->size() > 0;
}

bool isBool (const Parameter& parameter)
{
    const auto* type = parameter.getType();
    return type != nullptr && type->isBool();
}
} // namespace

ControllableComponentConnector::ControllableComponentConnector() = default;

ControllableComponentConnector::~ControllableComponentConnector()
{
    // Parameters hold raw pointers to the listeners owned here, so these must be unregistered
    // before the members are destroyed.
    disconnectAll();
    overlays.clear();
}

// Claims nothing, so connectByName goes on to connect whenever it found a parameter. A true result
// suppresses that default.
bool ControllableComponentConnector::connectComponent (juce::Component&, Controllable&, const juce::String&, Parameter*)
{
    return false;
}

void ControllableComponentConnector::connectTree (juce::Component& root, Controllable& controllable)
{
    connectChildren (root, controllable, {});
}

// Goes depth first, connecting a component after its descendants. Each named level adds a part:
// "Cutoff" inside "Filter" looks up "Filter.Cutoff", while an unnamed container leaves the prefix
// as it was. The root is not connected and its name is not part of the path.
void ControllableComponentConnector::connectChildren (juce::Component& parent, Controllable& controllable, const juce::String& prefix)
{
    const auto children = parent.getChildren();

    for (auto* child : children)
    {
        const auto& name = child->getName();
        connectChildren (*child, controllable, name.isNotEmpty() ? prefix + name + "." : prefix);
        connectByName (*child, controllable, prefix);
    }
}

void ControllableComponentConnector::connectByName (juce::Component& component, Controllable& controllable, const juce::String& prefix)
{
    const auto& name = component.getName();
    auto baseName = name;
    int index = -1;

    // "Gain[2]" gives the base name "Gain" and index 2; without brackets the index stays -1, and
    // brackets without a number give 0. Only the component's own name is split: a container called
    // "Band[1]" keeps its brackets in the prefix.
    if (name.containsChar ('[') && name.containsChar (']'))
    {
        baseName = name.upToFirstOccurrenceOf ("[", false, false);
        index = name.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).getIntValue();
    }

    auto* parameter = controllable.getParameter (prefix + baseName);

    // connectComponent is asked even when no parameter has that name, so it can handle such
    // components itself.
    if (! connectComponent (component, controllable, prefix, parameter) && parameter != nullptr)
        connect (component, parameter, index);
}

void ControllableComponentConnector::connect (juce::Component& component, Parameter* parameter, int index)
{
    if (parameter == nullptr)
        return;

    auto& p = *parameter;
    auto* editor = dynamic_cast<juce::TextEditor*> (&component);

    // For a file chooser the inner text editor is the one listened to and recorded, not the
    // chooser.
    if (auto* chooser = dynamic_cast<FileChooserTextEditor*> (&component))
        editor = &chooser->getTextEditor();

    if (editor != nullptr)
    {
        // One object listens in both directions. The widget listener slot owns it and the
        // parameter listener slot only points to it, so the owning parameter slot stays null to
        // avoid a second delete.
        auto listener = std::make_unique<CombinedTextEditorListener> (*editor, p);
        auto* both = listener.get();
        p.addListener (both, false);
        connections.push_back ({ editor, std::move (listener), &p, both, nullptr, nullptr });
        both->parameterChanged (&p);
    }
    else if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        auto reset = std::make_unique<SliderResetMouseListener> (*slider, p);

        if (hasChoices (p))
            bind (*slider, std::make_unique<ParameteChoiceSliderListener> (*slider, p, index), p,
                  std::make_unique<ChoiceSliderChangeListener> (*slider, p, index), std::move (reset));
        else
            bind (*slider, std::make_unique<ParameterSliderListener> (*slider, p, index), p,
                  std::make_unique<SliderChangeListener> (*slider, p, index), std::move (reset));
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&component))
    {
        // Must be tested before juce::Button, which is a base class of ToggleButton and would
        // match it too.
        bind (*toggle, std::make_unique<ParameterToggleButtonListener> (*toggle, p, index), p,
              std::make_unique<ToggleButtonChangeListener> (*toggle, p, index));
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
    {
        // Bool wins over choices. With neither, a record without listeners is kept, which is why
        // disconnectAll checks for null.
        if (isBool (p))
            bind (*button, std::make_unique<ParameterButtonListener> (*button, p), p, std::make_unique<ButtonChangeListener> (*button, p));
        else if (hasChoices (p))
            bind (*button, std::make_unique<ParameterChoiceButtonListener> (*button, p), p, std::make_unique<ChoiceButtonChangeListener> (*button, p));
        else
            connections.push_back ({ button, nullptr, &p, nullptr, nullptr, nullptr });
    }
    else if (auto* comboBox = dynamic_cast<juce::ComboBox*> (&component))
    {
        bind (*comboBox, std::make_unique<ParameterComboBoxListener> (*comboBox, p), p, std::make_unique<ComboBoxChangeListener> (*comboBox, p));
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        bind (*label, std::make_unique<ParameterLabelListener> (*label, p), p, std::make_unique<LabelChangeListener> (*label, p));
    }
}

void ControllableComponentConnector::bind (juce::Component& component, std::unique_ptr<WidgetListener> widgetListener, Parameter& parameter,
                                           std::unique_ptr<ParameterToolboxListener> parameterListener,
                                           std::unique_ptr<SliderResetMouseListener> resetListener)
{
    // Taken before the move below, which leaves parameterListener empty.
    auto* listener = parameterListener.get();
    parameter.addListener (listener, false);
    connections.push_back ({ &component, std::move (widgetListener), &parameter, listener, std::move (parameterListener), std::move (resetListener) });
    // Called once by hand so the listener handles the parameter's present state without waiting
    // for a change.
    listener->parameterChanged (&parameter);
}

// Only records a connection: the caller registers the listener with the parameter, but
// disconnectAll removes it. Without ownership, the caller must keep the listener alive until then.
void ControllableComponentConnector::addConnection (juce::Component* component, std::unique_ptr<WidgetListener> widgetListener,
                                                    Parameter* parameter, ParameterChangeListener* parameterListener,
                                                    bool ownsParameterListener, std::unique_ptr<SliderResetMouseListener> resetListener)
{
    connections.push_back ({ component, std::move (widgetListener), parameter, parameterListener,
                             std::unique_ptr<ParameterChangeListener> (ownsParameterListener ? parameterListener : nullptr),
                             std::move (resetListener) });
}

void ControllableComponentConnector::disconnectAll()
{
    for (auto& connection : connections)
    {
        // Unregister before the resets below: for a text editor, parameterListener points into the
        // object that widgetListener owns.
        if (connection.parameter != nullptr && connection.parameterListener != nullptr)
            connection.parameter->removeListener (connection.parameterListener, false);

        connection.widgetListener.reset();
        connection.resetListener.reset();
        connection.ownedParameterListener.reset();
    }

    // Leaves nothing to undo, so a repeated call, such as the destructor's, does nothing.
    connections.clear();
}

void ControllableComponentConnector::attachOverlays (juce::Component& root, bool enabled)
{
    if (enabled)
        attachOverlaysBelow (root);
}

void ControllableComponentConnector::attachOverlaysBelow (juce::Component& parent)
{
    // A copy, because addChildComponent below changes the parent's own child list during the loop.
    const auto children = parent.getChildren();

    for (auto* child : children)
    {
        auto* editor = dynamic_cast<juce::TextEditor*> (child);

        // Skipping overlay editors and editors that already have one lets the pass be repeated
        // without stacking overlays.
        if (editor != nullptr && ! editor->getName().endsWith (TextEditorDesktopOverlay::nameSuffix) && ! hasOverlay (*editor))
        {
            auto* overlay = overlays.add (new TextEditorDesktopOverlay (editor->getName() + TextEditorDesktopOverlay::nameSuffix, *editor));
            // addChildComponent, unlike addAndMakeVisible, does not make the overlay visible.
            parent.addChildComponent (overlay->getOverlayEditor());
        }

        attachOverlaysBelow (*child);
    }
}

bool ControllableComponentConnector::hasOverlay (const juce::TextEditor& editor) const
{
    for (auto* overlay : overlays)
        if (overlay->getHostedEditor() == &editor)
            return true;

    return false;
}
} // namespace hrbControllableToolbox
