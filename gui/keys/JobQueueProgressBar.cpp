/*
 * Draws the preparation queue's progress parameter as a filled bar. Each change of the parameter
 * passes through parameterChanged(), which sets the visibility and asks for a repaint; the shown
 * fraction itself only moves on in paint(), through updateShownFraction().
 */
#include "gui/keys/JobQueueProgressBar.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/look/Palette.h"
#include "player/instance/VendrilPlayerInstance.h"

JobQueueProgressBar::JobQueueProgressBar (Clock clockToUse) : clock (std::move (clockToUse))
{
    setOpaque (true);
    setVisible (false);
}

JobQueueProgressBar::~JobQueueProgressBar()
{
    if (progress != nullptr)
        progress->removeListener (this, false);
}

void JobQueueProgressBar::connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance)
{
    // A second connect() must first leave the old parameter, which would otherwise go on calling
    // this bar.
    if (progress != nullptr)
        progress->removeListener (this, false);

    progress = &instance.getEngine().getSampleManager().getPreparationThread().getProgressParameter();
    progress->addListener (this, false);
    connector.addConnection (this, nullptr, progress.get(), this, false, nullptr);
    progress->notifyListeners (false);
}

float JobQueueProgressBar::updateShownFraction (int value, int maximum)
{
    const auto now = clock();
    const float fraction = maximum != 0 ? static_cast<float> (value) / static_cast<float> (maximum) : 0.0f;

    // With 5 of 10 done the bar shows 0.5; if the queue grows to 20, the fraction 0.25 is held
    // back until more than 1000 ms have passed since lastJump. The unsigned difference stays right
    // when the counter wraps.
    if (fraction > shownFraction || now - lastJump > 1000)
    {
        shownFraction = fraction;
        lastJump = now;
    }
    else if (value == 0)
    {
        shownFraction = 0.0f;
    }

    return shownFraction;
}

void JobQueueProgressBar::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    setVisible (progress->getValue()->getAsInt() != progress->getMaximum()->getAsInt());
    repaint();
}

void JobQueueProgressBar::paint (juce::Graphics& g)
{
    const float shown = progress != nullptr ? updateShownFraction (progress->getValue()->getAsInt(), progress->getMaximum()->getAsInt()) : shownFraction;
    const int filled = static_cast<int> (static_cast<float> (getWidth()) * shown);

    g.setColour (Palette::highlightColour);
    g.fillRect (0, 0, filled, getHeight());
    // The bar is opaque, so the unfilled rest has to be painted too.
    g.setColour (juce::Colours::black);
    g.fillRect (filled, 0, getWidth() - filled, getHeight());
}
