#include "gui/browser/BrowserPrelistenArea.h"

BrowserPrelistenArea::BrowserPrelistenArea() : juce::Component ("prelistenArea")
{
}

void BrowserPrelistenArea::connect (VendrilPlayerInstance& instance)
{
    playerInstance = &instance;
}

void BrowserPrelistenArea::setSelection (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    selectedUrls = urls;
    selectedIds = ids;

    if (selectedUrls.isEmpty())
    {
        currentUrl = {};
        startPrelisten();
    }
    else if (! selectedUrls.contains (currentUrl))
    {
        currentUrl = selectedUrls[0];
        startPrelisten();
    }
}

void BrowserPrelistenArea::selectSingleSample (const juce::String& url, juce::int64 id)
{
    setSelection (juce::StringArray (url), juce::Array<juce::int64> (id));
}

void BrowserPrelistenArea::startPrelisten()
{
    if (playing && playerInstance != nullptr)
        playerInstance->getEngine().getPrelistenChain().requestSample (currentUrl);
}

void BrowserPrelistenArea::setPlaying (bool on)
{
    playing = on;
    if (on)
        startPrelisten();
    else if (playerInstance != nullptr)
        playerInstance->getEngine().getPrelistenChain().requestSample ({});

    sendChangeMessage();
}
