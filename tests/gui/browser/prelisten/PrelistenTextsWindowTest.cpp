#include "gui/browser/BrowserPrelistenArea.h"

#include "gui/look/Palette.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** Whether a pixel of a component painted alone shows text: orange or grey ink, at least half
    covering. */
bool isTextInk (juce::Colour c)
{
    return c.getAlpha() >= 0x80 && (c.getRed() >= 0x80 || c.getGreen() >= 0x80);
}

/** Paints the component at its size and again grown by the given amounts (its own layout is all
    that runs; the text keeps its font and place), then gives it its size back. A text that fits
    its box paints the same pixels both times, and nothing of it lies in the grown part. Returns
    how many pixels of text ink differ inside the box and how many lie in the grown part; the
    outermost rows and columns, where an outline may run, are left out. */
std::pair<int, int> textOutsideItsBox (juce::Component& component, int extraWidth, int extraHeight)
{
    const auto box = component.getLocalBounds();
    const auto atItsSize = component.createComponentSnapshot (box, true, 1.0f);
    component.setSize (box.getWidth() + extraWidth, box.getHeight() + extraHeight);
    const auto grown = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    component.setSize (box.getWidth(), box.getHeight());

    int differing = 0, beyond = 0;
    for (int y = 1; y < grown.getHeight() - 1; ++y)
        for (int x = 1; x < grown.getWidth() - 1; ++x)
        {
            const bool ink = isTextInk (grown.getPixelAt (x, y));
            if (x < box.getWidth() - 1 && y < box.getHeight() - 1)
                differing += ink != isTextInk (atItsSize.getPixelAt (x, y)) ? 1 : 0;
            else
                beyond += ink ? 1 : 0;
        }
    return { differing, beyond };
}

/** The product's editor at its default size on the browser screen. */
class PrelistenTextsAtDefaultSize : public ::testing::Test
{
protected:
    PrelistenTextsAtDefaultSize()
    {
        product.openEditor();
        auto& main = product.getMainComponent();
        main.switchToScreen (main.getBrowserScreen(), 0);
        pumpPendingMessages (100);
    }

    BrowserPrelistenArea& area() const { return product.getMainComponent().getBrowserScreen().getPrelistenArea(); }

    ScopedHome home;
    InProcessProduct product { decliningDialogs() };
};

// "Sync" is written out in full beside its tick box, not cut to "S...", and "Userbanks" too.
TEST_F (PrelistenTextsAtDefaultSize, TheTogglesShowTheirWholeCaptions)
{
    ASSERT_EQ (product.getMainComponent().getWidth(), 525);
    keepScreenshot (product.getMainComponent().getBrowserScreen().createComponentSnapshot (product.getMainComponent().getBrowserScreen().getLocalBounds()),
                    "BrowserAtDefaultSize");
    keepScreenshot (area().createComponentSnapshot (area().getLocalBounds()), "PrelistenAreaAtDefaultSize");

    for (auto* toggle : { &area().getSyncToggle(), &area().getUserbankToggle() })
    {
        SCOPED_TRACE (toggle->getButtonText().toStdString());
        const auto [differing, beyond] = textOutsideItsBox (*toggle, 200, 0);
        EXPECT_EQ (differing, 0);
        EXPECT_EQ (beyond, 0);
    }
}

// The tag editor's hint keeps its descenders ("y", "g", "p") inside the editor.
TEST_F (PrelistenTextsAtDefaultSize, TheTagHintKeepsItsDescenders)
{
    auto& tags = area().getTagEditor();
    tags.setTextToShowWhenEmpty ("Enter your tags for this sample here, and press return to save them.", Palette::highlightColour);
    ASSERT_TRUE (tags.isEmpty());

    const auto [differing, beyond] = textOutsideItsBox (tags, 0, 30);
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (beyond, 0);
}
} // namespace
