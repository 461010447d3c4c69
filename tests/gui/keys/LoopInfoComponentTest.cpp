/*
 * Checks the line that names a loop's sample: a table of URLs goes through
 * sampleDisplayNameFromUrl, and one LoopInfoComponent is pointed in turn at a loop with a file
 * name, a loop without one and no loop.
 */
#include "gui/keys/LoopInfoComponent.h"

#include "tests/player/engine/EngineFixture.h"

namespace
{
struct DisplayNameCase
{
    const char* url;
    const char* shown;
};

std::ostream& operator<< (std::ostream& out, const DisplayNameCase& c)
{
    return out << '"' << c.url << '"';
}

class DisplayNameOfUrl : public ::testing::TestWithParam<DisplayNameCase>
{
};

TEST_P (DisplayNameOfUrl, ShowsTheBankAndTheLastTwoPartsWithoutTheWavEnding)
{
    EXPECT_EQ (sampleDisplayNameFromUrl (GetParam().url), GetParam().shown);
}

// The bank is the text between the colon and the first slash, so "C:\Loops" gives an empty one.
// With two slashes or more the last two parts follow the dots; with fewer the whole text does, as
// in "B: ...a:B/c". ".WAV" goes as well as ".wav", and a doubled ending goes twice.
INSTANTIATE_TEST_SUITE_P (LoopInfo, DisplayNameOfUrl,
                          ::testing::Values (DisplayNameCase { "", "" }, DisplayNameCase { "C:\\Loops\\Drums\\beat.wav", ": .../Drums/beat" },
                                             DisplayNameCase { "a:B/c.wav", "B: ...a:B/c" },
                                             DisplayNameCase { "vendril:Bank/F/S/x.WAV", "Bank: .../S/x" },
                                             DisplayNameCase { "loop.aif", ": ...loop.aif" },
                                             DisplayNameCase { "/home/me/Break 1.wav.wav", ": .../me/Break 1" },
                                             DisplayNameCase { "usersample:Bank/7", "Bank: ...usersample:Bank/7" }));

using LoopInfoLine = vendril::test::EngineFixture;

TEST_F (LoopInfoLine, IsVisibleOnlyForALoopWithASampleFile)
{
    LoopInfoComponent line;
    loopParameter (3, "fileName").getValue()->setFromString ("vendril:Bank/F/x.wav");

    const std::pair<VendrilLoop*, bool> cases[] = { { engine->getLoop (3), true }, { engine->getLoop (4), false }, { nullptr, false } };
    for (const auto& [loop, visible] : cases)
    {
        line.setLoop (loop);
        EXPECT_EQ (line.getLoop(), loop);
        EXPECT_EQ (line.isVisible(), visible) << (loop != nullptr ? loop->getIndex() : -1);
    }
}
} // namespace
