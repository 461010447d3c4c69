/*
 * Shortens a sample's URL or path for display and paints it beside the slot name of the loop that
 * setLoop was given. The loop is held by plain pointer and read again at each paint, whereas
 * visibility is decided only in setLoop.
 */
#include "gui/keys/LoopInfoComponent.h"

#include "gui/look/DrawFittedTextAsPath.h"
#include "gui/look/Palette.h"
#include "player/engine/VendrilEngine.h"

juce::String sampleDisplayNameFromUrl (const juce::String& url)
{
    auto rest = url.replaceCharacter ('\\', '/');
    const auto bank = rest.contains (":") ? rest.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("/", false, false) : juce::String();

    // The last two parts of the path, each with its leading "/"; a path of one part gives it once.
    juce::String tail;
    // For "vendril:Bank/Folder/Sub/File.wav" the first round takes "/File.wav" and the second puts
    // "/Sub" in front of it. A bare "File.wav" has no slash: jmax turns the -1 into 0, the whole
    // text is taken and the emptied rest ends the loop.
    for (int part = 0; part < 2 && rest.isNotEmpty(); ++part)
    {
        const int slash = rest.lastIndexOfChar ('/');
        tail = rest.substring (juce::jmax (0, slash)) + tail;
        rest = slash >= 0 ? rest.substring (0, slash) : juce::String();
    }

    if (tail.isEmpty())
        return {};

    // The extension is found in any letter case, and a name without it is kept whole.
    return bank + ": ..." + tail.upToFirstOccurrenceOf (".wav", false, true);
}

void LoopInfoComponent::setLoop (VendrilLoop* loopToShow)
{
    loop = loopToShow;
    setVisible (loop != nullptr && loop->getSampleSource().getFileName().isNotEmpty());
    repaint();
}

void LoopInfoComponent::resized()
{
    font = juce::Font (0.75f * static_cast<float> (getHeight()), juce::Font::bold);
}

void LoopInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.8f));
    g.setColour (Palette::greyColour);

    if (loop != nullptr)
    {
        const auto name = sampleDisplayNameFromUrl (loop->getSampleSource().getFileName());
        if (name.isNotEmpty())
        {
            const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
            g.setFont (font);
            // At a width of 1000 the slot name spans 10 to 61 and the sample name 70 to 980.
            drawFittedTextAsPath (g, VendrilEngine::getSlotName (loop->getIndex()), 0.01f * w, 0.0f, 0.051f * w, h, juce::Justification::centred, 1, 0.7f);
            drawFittedTextAsPath (g, "- " + name, 0.07f * w, 0.0f, 0.91f * w, h, juce::Justification::centredLeft, 1, 0.7f);
        }
    }

    g.drawRect (getLocalBounds(), 1);
}
