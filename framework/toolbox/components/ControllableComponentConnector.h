#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"
#include "framework/toolbox/components/SliderResetMouseListener.h"
#include "framework/toolbox/components/TextEditorDesktopOverlay.h"
#include "framework/toolbox/widgets/ParameterToolboxListener.h"
#include "framework/toolbox/widgets/WidgetListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace hrbControllableToolbox
{
/** Binds JUCE widgets to parameters both ways. A tree walk derives each component's parameter
    path from the names of its named ancestors below the root, joined by ".", then its own name,
    whose "[i]" suffix selects entry i of a list parameter; the widget then gets a widget-side
    listener that writes its edits into the parameter (through the host when the parameter is
    automated) and an asynchronous parameter-side listener that shows the parameter's changes.
    Every binding is recorded so that disconnectAll can undo them all. Message thread only. */
class ControllableComponentConnector : public virtual juce::ReferenceCountedObject
{
public:
    ControllableComponentConnector();

    /** Undoes every binding, then deletes the text overlays it made. */
    ~ControllableComponentConnector() override;

    /** Binds every descendant of the root (not the root) to the controllable's parameters. */
    void connectTree (juce::Component& root, hrbControllableAPI::Controllable& controllable);

    /** Binds one component, by its kind, to the parameter's value or (index ≥ 0, sliders and
        toggle buttons only) to an entry of its value list. The widget shows the parameter at
        once. Nothing for a null parameter. */
    void connect (juce::Component& component, hrbControllableAPI::Parameter* parameter, int index);

    /** Records a binding made elsewhere, so that disconnectAll undoes it: the widget listener and
        reset listener are owned from here on; the parameter listener is removed from the
        parameter (as an asynchronous one) and deleted when owned. */
    void addConnection (juce::Component* component, std::unique_ptr<WidgetListener> widgetListener,
                        hrbControllableAPI::Parameter* parameter, hrbControllableAPI::ParameterChangeListener* parameterListener,
                        bool ownsParameterListener, std::unique_ptr<SliderResetMouseListener> resetListener);

    /** Undoes and forgets every recorded binding. */
    void disconnectAll();

    int getNumConnections() const noexcept { return static_cast<int> (connections.size()); }

    /** Gives every text field below the root, once, an overlay editor that opens over it as a
        desktop window (for hosts that keep keystrokes from plug-in windows); nothing unless
        enabled. Fields that are overlay editors themselves, or already have one, are skipped. */
    void attachOverlays (juce::Component& root, bool enabled);

    int getNumOverlays() const noexcept { return overlays.size(); }

protected:
    /** The hook for a derived connector's own components, called for every component of a tree
        walk (also when no parameter has its path). Returns true when it has bound the component
        itself; the base binds nothing here. */
    virtual bool connectComponent (juce::Component& component, hrbControllableAPI::Controllable& controllable,
                                   const juce::String& prefix, hrbControllableAPI::Parameter* parameter);

private:
    struct Connection
    {
        juce::Component::SafePointer<juce::Component> component;
        std::unique_ptr<WidgetListener> widgetListener;
        hrbControllableAPI::ParameterPtr parameter;
        hrbControllableAPI::ParameterChangeListener* parameterListener = nullptr;
        std::unique_ptr<hrbControllableAPI::ParameterChangeListener> ownedParameterListener;
        std::unique_ptr<SliderResetMouseListener> resetListener;
    };

    void connectChildren (juce::Component& parent, hrbControllableAPI::Controllable& controllable, const juce::String& prefix);
    void connectByName (juce::Component& component, hrbControllableAPI::Controllable& controllable, const juce::String& prefix);
    void attachOverlaysBelow (juce::Component& parent);
    bool hasOverlay (const juce::TextEditor& editor) const;

    /** Records the binding and shows the parameter's current state in the widget. */
    void bind (juce::Component& component, std::unique_ptr<WidgetListener> widgetListener, hrbControllableAPI::Parameter& parameter,
               std::unique_ptr<ParameterToolboxListener> parameterListener, std::unique_ptr<SliderResetMouseListener> resetListener = {});

    std::vector<Connection> connections;
    juce::OwnedArray<TextEditorDesktopOverlay> overlays;

    JUCE_DECLARE_NON_COPYABLE (ControllableComponentConnector)
};
} // namespace hrbControllableToolbox
