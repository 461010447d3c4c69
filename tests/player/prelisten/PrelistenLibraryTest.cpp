/*
 * Follows a sample from a soundbank in the library through a prelisten chain to the rendered
 * output, then takes the library away. Loading is asynchronous, so the test pumps messages until
 * the source's length shows that a request has ended.
 */
#include "player/prelisten/VendrilPrelistenChain.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/player/prelisten/PrelistenTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

using namespace vendril::test;

namespace
{
class PrelistenLibrary : public LibraryFixture
{
};

TEST_F (PrelistenLibrary, PlaysASampleOfAnInstalledSoundbank)
{
    TestSoundbank bank ("Grooves");
    bank.getWriter().addFile ("Loops/Bass_120_Am.wav", signalWav (2205, 1));
    ASSERT_EQ (add (bank), "");
    library->loadSoundbanks();

    ScopedHome home;
    VendrilPrelistenChain::Ptr chain (new VendrilPrelistenChain (library.get()));
    chain->requestSample ("vendril:Grooves/Loops/Bass_120_Am.wav");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return chain->getPrelistenSource().getTotalLength() == 2205; }));

    juce::AudioBuffer<float> out (2, 2205);
    chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 2205));
    // The mono file must also sound on the second channel. Exact equality holds because the
    // signal's multiples of 1/128 survive 16 bits unchanged.
    for (int i = 0; i < 2205; ++i)
        ASSERT_EQ (out.getSample (1, i), prelistenSignal (0, i)) << i;

    // Once detached, the library may go: the next request opens nothing and silences the chain.
    chain->detachLibrary();
    library = nullptr;
    chain->requestSample ("vendril:Grooves/Loops/Bass_120_Am.wav");
    // The URL is the one already loaded, so length 0 also shows that a repeated request does not
    // keep the old sample.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return chain->getPrelistenSource().getTotalLength() == 0; }));
}
} // namespace
