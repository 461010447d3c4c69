#include "tests/library/support/LibraryFixture.h"

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

// "cel" and "vcl" both name the instrument Cello.
class SimilarSamples : public LibraryFixture
{
protected:
    void SetUp() override
    {
        TestSoundbank alpha ("Alpha", "9001");
        // The first three are cellos of one type and can replace each other although their names
        // differ further on. The cello under Shots is of another type, and the last two are other
        // instruments.
        for (const auto* path : { "Loops/01cel120_C_1.wav", "Loops/02vcl120_C_1.wav", "Loops/03vcl100_a_1.wav",
                                  "Shots/01vcl000_s_Hit.wav", "Loops/04syn120_C_1.wav", "Loops/05cho120_C_1.wav" })
            alpha.addWav (path);
        ASSERT_EQ (add (alpha, "alpha.vendril"), "");

        // Cellos that must never be chosen: a bank out of random replacement, and a bank whose
        // archive is gone.
        TestSoundbank beta ("Beta", "9002");
        beta.addWav ("Loops/01cel120_C_1.wav");
        ASSERT_EQ (add (beta, "beta.vendril"), "");
        ASSERT_EQ (library->getSoundbankByTitle ("Beta")->setRandomEnabled (false), "");

        TestSoundbank gamma ("Gamma", "9003");
        gamma.addWav ("Loops/01vcl120_C_1.wav");
        ASSERT_EQ (add (gamma, "gamma.vendril"), "");
        // Deleted after the import, so the bank is still in the database while its file is
        // missing.
        ASSERT_TRUE (getArchiveFolder().getChildFile ("gamma.vendril").deleteFile());
    }
};

TEST_F (SimilarSamples, DrawsOtherSamplesOfTheSameInstrumentAndTypeFromPresentEnabledBanks)
{
    const juce::String cello ("vendril:Alpha/Loops/01cel120_C_1.wav");
    const juce::StringArray allowed ("vendril:Alpha/Loops/02vcl120_C_1.wav", "vendril:Alpha/Loops/03vcl100_a_1.wav");

    juce::StringArray drawn;
    // If both candidates are equally likely, one stays undrawn in all 200 rounds with a chance of
    // 2 in 2^200.
    for (int draw = 0; draw < 200; ++draw)
    {
        // Declared inside the loop because findSimilarSamples appends to the list; an outer one
        // would grow with each draw.
        juce::StringArray families;
        const auto similar = library->findSimilarSamples ({ cello }, families);
        ASSERT_EQ (similar.size(), 1);
        ASSERT_TRUE (allowed.contains (similar[0])) << similar[0];
        EXPECT_EQ (families, juce::StringArray ("String Instruments"));
        drawn.addIfNotAlreadyThere (similar[0]);
    }

    EXPECT_EQ (drawn.size(), allowed.size()) << "both candidates come up in 200 draws";
}

TEST_F (SimilarSamples, ASampleWithoutCandidatesStandsForItselfInAListOfTheSameLength)
{
    const juce::String synth ("vendril:Alpha/Loops/04syn120_C_1.wav"), unknown ("vendril:Nowhere/x.wav");
    // Filled beforehand to show that existing entries survive. Each URL without a candidate adds
    // an empty family, which keeps families in step with the URLs.
    juce::StringArray families ("kept");

    const auto similar = library->findSimilarSamples ({ synth, "vendril:Alpha/Shots/01vcl000_s_Hit.wav", unknown }, families);

    EXPECT_EQ (similar, juce::StringArray (synth, "vendril:Alpha/Shots/01vcl000_s_Hit.wav", unknown));
    EXPECT_EQ (families, juce::StringArray ("kept", "", "", "")) << "one family appended per URL";
    EXPECT_TRUE (library->findSimilarSamples ({}, families).isEmpty());
}
} // namespace
