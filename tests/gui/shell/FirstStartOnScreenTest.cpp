#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/BufferPeaks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using vendril::test::findAlertWindow;
using vendril::test::InProcessProduct;
using vendril::test::keepScreenshot;
using vendril::test::peakOf;
using vendril::test::pumpMessagesUntil;
using vendril::test::ScopedHome;

juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

bool isUniform (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto first = image.getPixelAt (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

// A fresh installation as a user meets it, with JUCE's own windows: the demo is imported behind
// its progress window, "First startup" is asked and "No" is clicked with the mouse; the screen
// then shows the main component's colours and artwork, and key C1 (note 36) plays the first demo
// sample on the main output, silent before the note.
TEST (FirstStartOnScreen, ANewUserAnswersNoAndFindsAPlayableDemo)
{
    ScopedHome home;
    const auto archive = home.getChildFile ("Vendril 2 Demo.vendril");
    ASSERT_TRUE (vendril::tools::writeDemoSoundbank (archive));

    InProcessProduct product;
    auto& processor = product.getProcessor();
    processor.getPlayerInstance().setDemoSoundbankLocator ([archive] { return archive; });
    auto& editor = product.openEditor();

    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("First startup") != nullptr; }, 60000));
    auto* question = findAlertWindow ("First startup");
    auto* no = findButton (*question, "No");
    ASSERT_NE (no, nullptr);
    vendril::test::clickThroughPeer (*no, no->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("First startup") == nullptr; }));
    EXPECT_FALSE (product.getMainComponent().isTutorialShown());

    const auto screenshot = editor.createComponentSnapshot (editor.getLocalBounds());
    keepScreenshot (screenshot, "first-start");
    const int w = screenshot.getWidth(), h = screenshot.getHeight();
    juce::SortedSet<juce::uint32> colours;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3)
            colours.add (screenshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 2);
    // The black band at the top, left of the top bar, which has colours of its own.
    EXPECT_EQ (screenshot.getPixelAt (1, juce::roundToInt (0.05 * h)), juce::Colours::black);
    EXPECT_EQ (screenshot.getPixelAt (1, h / 2), juce::Colour (13, 13, 13));
    for (auto* logo : { product.getMainComponent().getChildComponent (2), product.getMainComponent().getChildComponent (3) })
        EXPECT_FALSE (isUniform (screenshot, logo->getBounds())) << logo->getName();

    auto& loaded = *processor.getEngine().getDispatcher().getParameter ("loop0.totalLength")->getValue();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loaded.getAsInt() > 0; }, 60000));

    // Blocks on a thread of their own, as a host's audio thread renders them.
    constexpr int blockSize = 512, noteBlock = 50, lastBlock = 400;
    processor.prepareToPlay (44100.0, blockSize);
    std::atomic<float> peakBefore { 0.0f }, mainPeak { 0.0f }, otherPeak { 0.0f };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
        for (int block = 0; block < lastBlock; ++block)
        {
            juce::MidiBuffer midi;
            if (block == noteBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
            processor.processBlock (buffer, midi);
            auto& peak = block < noteBlock ? peakBefore : mainPeak;
            peak = juce::jmax (peak.load(), peakOf (buffer, 0, 2));
            otherPeak = juce::jmax (otherPeak.load(), peakOf (buffer, 2, buffer.getNumChannels() - 2));
        }
    });
    audio.join();
    processor.releaseResources();

    EXPECT_EQ (peakBefore.load(), 0.0f);
    EXPECT_GT (mainPeak.load(), 0.05f);
    EXPECT_EQ (otherPeak.load(), 0.0f);
}
} // namespace
