#include "gui/shell/topbar/SmallBrowser.h"

#include "gui/look/Palette.h"

#include <gtest/gtest.h>

namespace
{
/** The labels and the paths of the browser's levels, in order. */
std::vector<std::string> labelsOf (const SmallBrowser& browser)
{
    std::vector<std::string> labels;
    for (int i = 0; i < browser.getNumButtons(); ++i)
        labels.push_back (browser.getButton (i)->getLabel().toStdString());
    return labels;
}

std::vector<std::string> pathsOf (const SmallBrowser& browser)
{
    std::vector<std::string> paths;
    for (int i = 0; i < browser.getNumButtons(); ++i)
        paths.push_back (browser.getButton (i)->getPath().toStdString());
    return paths;
}

struct UrlCase
{
    const char* name;
    const char* url;
    std::vector<std::string> labels, paths;
};

std::ostream& operator<< (std::ostream& out, const UrlCase& c)
{
    return out << c.name;
}

class SampleUrlLevels : public ::testing::TestWithParam<UrlCase>
{
};

// The levels of a URL: the scheme goes from the first label, ".wav" from the last one only,
// whatever its case, and the paths grow level by level.
TEST_P (SampleUrlLevels, SplitAtEverySlash)
{
    const auto& c = GetParam();
    SmallBrowser browser;
    browser.setSize (778, 48);
    browser.setSampleUrl (c.url);

    EXPECT_EQ (labelsOf (browser), c.labels);
    EXPECT_EQ (pathsOf (browser), c.paths);
    EXPECT_EQ (browser.getHoveredIndex(), browser.getNumButtons() - 1);
}

INSTANTIATE_TEST_SUITE_P (
    Urls, SampleUrlLevels,
    ::testing::Values (UrlCase { "Bank", "vendril:Bank/Drums/Kick.WAV", { "Bank", "Drums", "Kick" }, { "vendril:Bank", "vendril:Bank/Drums", "vendril:Bank/Drums/Kick.WAV" } },
                       UrlCase { "NoScheme", "Bank/Drums/Kick.wav", { "", "Drums", "Kick" }, { "Bank", "Bank/Drums", "Bank/Drums/Kick.wav" } },
                       UrlCase { "OnlyTheLastLosesWav", "vendril:Bank.wav/Loops.Wav/Kick.wav.wav", { "Bank.wav", "Loops.Wav", "Kick.wav" }, { "vendril:Bank.wav", "vendril:Bank.wav/Loops.Wav", "vendril:Bank.wav/Loops.Wav/Kick.wav.wav" } },
                       UrlCase { "SchemeColonOnlyFirst", "usersample:/home/a:b/x.wav", { "", "home", "a:b", "x" }, { "usersample:", "usersample:/home", "usersample:/home/a:b", "usersample:/home/a:b/x.wav" } },
                       UrlCase { "EmptyLevels", "vendril:Bank//Kick.wav", { "Bank", "", "Kick" }, { "vendril:Bank", "vendril:Bank/", "vendril:Bank//Kick.wav" } },
                       UrlCase { "TrailingSlash", "vendril:Bank/Drums/", { "Bank", "Drums", "" }, { "vendril:Bank", "vendril:Bank/Drums", "vendril:Bank/Drums/" } },
                       UrlCase { "NoSlash", "vendril:Kick.wav", { "Kick" }, { "vendril:Kick.wav" } }),
    [] (const auto& tested) { return std::string (tested.param.name); });

// A shorter path drops the levels beyond it and reuses the others; an empty one keeps them all.
TEST (SmallBrowserLevels, FollowTheLatestNonEmptyUrl)
{
    SmallBrowser browser;
    browser.setSize (778, 48);
    browser.setSampleUrl ("vendril:Bank/Drums/Acoustic/Kick.wav");
    auto* first = browser.getButton (0);
    ASSERT_EQ (browser.getNumButtons(), 4);

    browser.setSampleUrl ("vendril:Other/Snare.wav");
    EXPECT_EQ (labelsOf (browser), (std::vector<std::string> { "Other", "Snare" }));
    EXPECT_EQ (browser.getButton (0), first);
    EXPECT_EQ (browser.getNumChildComponents(), 2);

    browser.setHoveredIndex (0);
    browser.setSampleUrl ("");
    EXPECT_EQ (labelsOf (browser), (std::vector<std::string> { "Other", "Snare" }));
    EXPECT_EQ (browser.getHoveredIndex(), 1) << "the last level opens again";
}

// A URL without "/" is one level, which is never placed: it stays zero wide at the right edge.
TEST (SmallBrowserLevels, ASingleLevelStaysZeroWide)
{
    SmallBrowser browser;
    browser.setSize (778, 48);
    browser.setSampleUrl ("vendril:Kick.wav");
    browser.layoutButtons (false);
    ASSERT_EQ (browser.getNumButtons(), 1);
    EXPECT_EQ (browser.getButton (0)->getBounds(), juce::Rectangle<int> (778, 0, 0, 48));
}

// At a height of 48 a level's margins are 5 and its arrow 12 pixels: an empty label wants
// 3 × 12 + 2 × 5 pixels, the last level (no arrow) 12 fewer; a label adds its width in a font
// of 35.52 pixels.
TEST (SmallBrowserLevels, PreferredWidthsAreTheLabelTheMarginsAndTheArrow)
{
    SmallBrowser browser;
    browser.setSize (778, 48);
    browser.setSampleUrl ("vendril:/Drums/");
    browser.layoutButtons (false);
    ASSERT_EQ (browser.getNumButtons(), 3);
    EXPECT_EQ (browser.getButton (0)->getPreferredWidth(), 46);
    EXPECT_EQ (browser.getButton (2)->getPreferredWidth(), 34);
    EXPECT_EQ (browser.getButton (1)->getPreferredWidth(), 46 + juce::Font (35.52f).getStringWidth ("Drums"));
}

struct WidthCase
{
    const char* name;
    int hovered;
    std::vector<int> widths;
};

std::ostream& operator<< (std::ostream& out, const WidthCase& c)
{
    return out << c.name;
}

class LevelWidths : public ::testing::TestWithParam<WidthCase>
{
};

// Three empty-labelled levels and a longer last one in 778 pixels: the widest level (the last)
// leaves 778 − P, shared by three as c; the hovered level takes its preferred 46, the last
// everything that is left.
TEST_P (LevelWidths, HoveredLevelOpensTheOthersShareTheRest)
{
    const auto& c = GetParam();
    SmallBrowser browser;
    browser.setSize (778, 48);
    browser.setSampleUrl ("vendril:///A longer sample name.wav");
    ASSERT_EQ (browser.getNumButtons(), 4);
    const int widest = browser.getButton (3)->getPreferredWidth();
    const int share = (778 - widest) / 3;

    browser.setHoveredIndex (c.hovered);
    browser.layoutButtons (false);

    std::vector<int> expected;
    int x = 0;
    for (size_t i = 0; i < c.widths.size(); ++i)
    {
        const int width = c.widths[i] == 0 ? share : c.widths[i] < 0 ? 778 - x
                                                                     : c.widths[i];
        expected.push_back (width);
        x += width;
    }
    std::vector<int> widths;
    x = 0;
    for (int i = 0; i < browser.getNumButtons(); ++i)
    {
        const auto bounds = browser.getButton (i)->getBounds();
        EXPECT_EQ (bounds.getX(), x) << i;
        EXPECT_EQ (bounds.getHeight(), 48) << i;
        widths.push_back (bounds.getWidth());
        x += bounds.getWidth();
    }
    EXPECT_EQ (widths, expected);
    EXPECT_GE (widths.back(), widest);
}

// In the widths, 0 stands for the share c and −1 for the rest.
INSTANTIATE_TEST_SUITE_P (Hovered, LevelWidths,
                          ::testing::Values (WidthCase { "None", -1, { 0, 0, 0, -1 } }, WidthCase { "First", 0, { 46, 0, 0, -1 } },
                                             WidthCase { "Second", 1, { 0, 46, 0, -1 } }, WidthCase { "Last", 3, { 0, 0, 0, -1 } },
                                             WidthCase { "BeyondTheLevels", 4, { 0, 0, 0, -1 } }),
                          [] (const auto& tested) { return std::string (tested.param.name); });

// The browser on black in a grey frame; a level draws its ">" towards the next, the last none.
TEST (SmallBrowserLevels, PaintsTheFrameAndTheArrowsBetweenLevels)
{
    SmallBrowser browser;
    browser.setSize (300, 48);
    browser.setSampleUrl ("vendril:/");
    browser.layoutButtons (false);
    ASSERT_EQ (browser.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 254, 48));
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (0, 24), Palette::greyColour);
    EXPECT_EQ (image.getPixelAt (150, 24), juce::Colours::black);
    // Two empty levels: the last wants 34, the first 46, which leaves 254 to the first. Its
    // arrow's tip is at x = 254 − 5 − 4, at half the height.
    EXPECT_EQ (image.getPixelAt (244, 24), Palette::greyTextColour) << "the first level's arrow";
    EXPECT_EQ (image.getPixelAt (254 + 46 - 10, 24), juce::Colours::black) << "no arrow on the last level";
}
} // namespace
