#pragma once

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "player/instance/VendrilPlayerInstance.h"

/** The connector of the player's screens: the framework connector, bound to one player instance,
    whose composite components (the screens' own classes) take what they need from it when they
    are connected. Plain widgets are bound by the framework by their paths. The library's filter
    area and its buttons are connected by a walk whose root is the library's filter options; a
    walk over the engine connects the other composite components. Message thread. */
class VendrilComponentConnector final : public hrbControllableToolbox::ControllableComponentConnector
{
public:
    explicit VendrilComponentConnector (VendrilPlayerInstance& instance) : playerInstance (instance) {}

    VendrilPlayerInstance& getPlayerInstance() const noexcept { return playerInstance; }

protected:
    /** Connects the screens' composite components by their class. */
    bool connectComponent (juce::Component& component, hrbControllableAPI::Controllable& controllable,
                           const juce::String& prefix, hrbControllableAPI::Parameter* parameter) override;

private:
    VendrilPlayerInstance& playerInstance;
};
