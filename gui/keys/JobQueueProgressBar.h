#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}
class VendrilPlayerInstance;

/** The progress of the sample preparation queue as an orange bar, shown only while the queue has
    work. The bar never moves backwards more than once a second, except back to empty, so that
    work added while the queue runs does not make it jump about. Message thread. */
class JobQueueProgressBar final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** Milliseconds of a monotonic counter; juce::Time::getMillisecondCounter unless a test
        sets its own. */
    using Clock = std::function<juce::uint32()>;

    explicit JobQueueProgressBar (Clock clock = &juce::Time::getMillisecondCounter);
    ~JobQueueProgressBar() override;

    /** Follows the instance's "jobQueueProgress"; the connector undoes it with its other
        bindings. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    /** Takes the queue's value and maximum into the shown fraction by the rule above; returns it. */
    float updateShownFraction (int value, int maximum);

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    void paint (juce::Graphics& g) override;

private:
    const Clock clock;
    float shownFraction = 0.0f;
    juce::uint32 lastJump = 0;
    hrbControllableAPI::ParameterPtr progress;
};
