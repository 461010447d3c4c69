/*
 * Imports soundbank archives into a library database and checks the rows, error texts, log lines
 * and sample bytes that result. The tests build an archive, either with TestSoundbank or entry by
 * entry with SoundbankArchiveWriter, pass it to the fixture's add(), whose empty return means
 * success, and then query the database directly or read samples back through the library. Refused
 * imports are also checked to leave the tables empty. Further tests cover the title read on its
 * own, the texts for archive status codes and the parsing of the randomEnabled flag.
 */
#include "library/soundbank/SoundbankImport.h"
#include "library/LibraryLimits.h"
#include "library/soundbank/SoundbankMetadata.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/support/LogCapture.h"
#include "tools/soundbank/DemoSoundbank.h"
#include "tools/soundbank/HostileSoundbanks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

// The size leaves out the terminating null, so "RIFF" gives exactly four bytes.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

class Import : public LibraryFixture
{
protected:
    // Gives one "table=count" text per table in a fixed order, so that a single comparison covers
    // them all and a failure shows each count. nothingImported has to list the same tables in the
    // same order.
    juce::StringArray tableCounts() const
    {
        juce::StringArray counts;
        for (const auto* table : { "Soundbank", "SoundbankFolder", "Sample", "SampleAncestor" })
            counts.add (table + juce::String ("=") + juce::String (db->queryInt (juce::String ("SELECT count(*) FROM ") + table)));
        return counts;
    }

    const juce::StringArray nothingImported { "Soundbank=0", "SoundbankFolder=0", "Sample=0", "SampleAncestor=0" };
};

TEST_F (Import, TheStandardBankGivesTheRowsOfItsManifest)
{
    const auto bank = vendril::test::makeStandardTestBank();
    ASSERT_EQ (add (bank), "");
    // A finished import leaves the progress at exactly 1.
    EXPECT_DOUBLE_EQ (progress.load(), 1.0);

    // The expected counts come from the bank's own description, in the order tableCounts() uses.
    juce::StringArray expectedCounts;
    expectedCounts.add ("Soundbank=1");
    expectedCounts.add ("SoundbankFolder=" + juce::String (bank.countFolders()));
    expectedCounts.add ("Sample=" + juce::String ((int) bank.getExpected().size()));
    expectedCounts.add ("SampleAncestor=" + juce::String (bank.countAncestors()));
    EXPECT_EQ (tableCounts(), expectedCounts);

    for (const auto& expected : bank.getExpected())
    {
        SCOPED_TRACE (expected.path);
        // The path goes into the SQL text as it is, so this query suits only paths without an
        // apostrophe. The test with hostile names looks its samples up through the library
        // instead.
        const auto rows = db->queryRows ("SELECT name, instrAbbr, bpm, key, bpmGroup, sampleType, folderType, rating"
                                         " FROM Sample WHERE url='vendril:Test Bank/"
                                         + expected.path + "'");
        ASSERT_EQ (rows.size(), 1);
        // The name is the part after the last slash, or the whole path if it has none. The closing
        // 0 is the rating of a newly imported sample.
        EXPECT_EQ (rows[0], expected.path.fromLastOccurrenceOf ("/", false, false) + "|" + expected.instrumentAbbr + "|"
                                + juce::String (expected.bpm) + "|" + expected.key + "|" + expected.bpmGroup + "|"
                                + juce::String (expected.sampleType) + "|" + juce::String (expected.folderType) + "|0");
    }

    EXPECT_EQ (db->queryRows ("SELECT serialPrefix, title, genre, rndEnabled FROM Soundbank"),
               juce::StringArray ("9001|Test Bank|Techno|1"));
    EXPECT_EQ (db->queryStrings ("SELECT name FROM SoundbankGenre WHERE serialPrefix='9001'"), juce::StringArray ("Techno"));
    // Abbreviations the taxonomy lacks are gathered in the family "Other". Their sort numbers
    // ignore case: by byte value "ck." would come after "Gtr", not before it.
    EXPECT_EQ (db->queryStrings ("SELECT abbr FROM Instrument WHERE family='Other' ORDER BY nameSortNo"),
               juce::StringArray ("Bas", "ck.", "Gtr"));
    EXPECT_EQ (db->integrityCheck(), "ok");
}

TEST_F (Import, FoldersKeepTheirCaseLevelAndParent)
{
    ASSERT_EQ (add (vendril::test::makeStandardTestBank()), "");

    // Folder names that differ only in case stay separate rows. The last column is 1 only for the
    // bank's top folder, which has level 0 and no parent.
    EXPECT_EQ (db->queryRows ("SELECT name, url, hierarchyLevel, parentId IS NULL FROM SoundbankFolder"
                              " WHERE name IN ('Test Bank', 'Drums', 'drums') ORDER BY id"),
               juce::StringArray ("Test Bank|vendril:Test Bank|0|1", "Drums|vendril:Test Bank/Drums|1|0",
                                  "drums|vendril:Test Bank/drums|1|0"));
    // Levels count down from the bank's top folder at 0, so a folder inside "One Shots" is at
    // level 2.
    EXPECT_EQ (db->queryInt ("SELECT f.hierarchyLevel FROM SoundbankFolder f JOIN SoundbankFolder p ON f.parentId=p.id"
                             " WHERE f.name='Deeper' AND p.name='One Shots'"),
               2);
    // A sample has one ancestor row for each folder above it, the bank's top folder included, not
    // just one for its direct parent.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor a JOIN Sample s ON s.id=a.sampleId"
                             " WHERE s.name='01hht000_s_Hat.wav'"),
               3);
}

TEST_F (Import, EverySampleOpensAsItsExactBytesAndDecodes)
{
    const auto bank = vendril::test::makeStandardTestBank();
    ASSERT_EQ (add (bank), "");

    juce::WavAudioFormat wav;
    for (const auto& expected : bank.getExpected())
    {
        SCOPED_TRACE (expected.path);
        const auto url = "vendril:Test Bank/" + expected.path;

        const auto sample = library->getSampleByUrl (url);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->getUrl(), url);

        // Compares the whole content with what was put into the archive, so a wrong offset or
        // length shows up even where the audio would still decode.
        const auto bytes = readAll (library->createInputStream (url));
        EXPECT_EQ (bytes, bank.getBytes (expected.path));

        // The stream refers to the bytes without copying them, so they have to outlive the reader,
        // which they do by being declared first. The reader takes over the stream, and the true
        // makes createReaderFor delete it if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_GT (reader->lengthInSamples, 0);
    }
}

// The trigger lets 99 samples in and aborts the hundredth, well before the bank's 150 are through.
// ABORT undoes only the failing statement, so the tables can be empty afterwards only if the
// import itself takes back the earlier rows.
TEST_F (Import, FailingAtTheHundredthSampleLeavesNoRowsAndReportsTheError)
{
    TestSoundbank bank ("Big Bank");
    for (int i = 0; i < 150; ++i)
        bank.addWav ("Loops/" + juce::String (i).paddedLeft ('0', 3) + "syn120_C_1.wav");

    ASSERT_TRUE (db->run ("CREATE TRIGGER failAtHundred BEFORE INSERT ON Sample WHEN (SELECT count(*) FROM Sample) >= 99"
                          " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"));

    const auto error = add (bank, "big.vendril");
    // Only the start is compared, since the text goes on with details of the failed query. The
    // trigger's own message is looked for separately.
    EXPECT_TRUE (error.startsWith ("The soundbank 'big.vendril' could not be opened.\n SQLiteQuery failed to execute an inserting query:\n"))
        << error;
    EXPECT_TRUE (error.contains ("injected failure"));

    EXPECT_EQ (tableCounts(), nothingImported);
    // The genre rows are not among the tables of tableCounts(), so they need a check of their own.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SoundbankGenre WHERE serialPrefix='9001'"), 0);
    // The library's own count must agree with the database and not include the failed bank.
    EXPECT_EQ (library->getNumSoundbanks(), 0);
}

//==============================================================================
struct MetadataCase
{
    // Becomes part of the GoogleTest case name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Gets a folder that may not exist yet; a case that writes a file has to create the folder
    // first. The file must be called bank.vendril, because the expected message names it.
    std::function<juce::File (const juce::File& folder)> makeArchive;
    // The start of the reason, without the line that names the file. What follows it is not
    // compared.
    const char* expectedStart;
};

// Writes an archive with one sample of 16 zero bytes and, unless the text is empty, an Info.plist.
// An empty text therefore means missing metadata, while a single space gives an entry that is
// present but blank. Each call uses the same file name, so a second call in one folder takes the
// place of the first archive.
juce::File archiveWith (const juce::File& folder, const juce::String& plistText)
{
    vendril::tools::SoundbankArchiveWriter writer;
    if (plistText.isNotEmpty())
        writer.root().addFile ("Info.plist", bytesOf (plistText));
    writer.root().addFile ("x.wav", juce::MemoryBlock (16, true));

    folder.createDirectory();
    const auto file = folder.getChildFile ("bank.vendril");
    writer.writeTo (file);
    return file;
}

// The title is placed in the XML unescaped, so the caller has to write "&amp;" for an ampersand.
juce::String titledPlist (const juce::String& title)
{
    return "<plist><dict><key>title</key><string>" + title + "</string></dict></plist>";
}

// Ends at the open bracket because the feature named after it differs from case to case.
const char* const notAllowed = "The soundbank's metadata uses XML features that are not allowed (";

class ImportRefusal : public Import, public ::testing::WithParamInterface<MetadataCase>
{
};

// Each archive is refused with a message that names the file and then the reason on a second line,
// and no table gets a row.
TEST_P (ImportRefusal, ExplainsTheProblemAndWritesNothing)
{
    const auto error = add (GetParam().makeArchive (getArchiveFolder()));

    EXPECT_TRUE (error.startsWith (juce::String ("The soundbank 'bank.vendril' could not be opened.\n ") + GetParam().expectedStart))
        << error;
    EXPECT_EQ (tableCounts(), nothingImported);
}

// The first four cases fail on the archive itself, before any metadata can be read: no file, a
// file of zero bytes, a file in another format and a valid archive without entries. The others
// open properly and fail on their Info.plist.
INSTANTIATE_TEST_SUITE_P (
    Cases, ImportRefusal,
    ::testing::Values (
        MetadataCase { "MissingFile", [] (const juce::File& f) { return f.getChildFile ("bank.vendril"); },
                       "The specified file does not exist." },
        MetadataCase { "EmptyFile",
                       [] (const juce::File& f) {
                           f.createDirectory();
                           f.getChildFile ("bank.vendril").create();
                           return f.getChildFile ("bank.vendril");
                       },
                       "The specified file is not accessible." },
        MetadataCase { "NotAnArchive",
                       [] (const juce::File& f) {
                           f.createDirectory();
                           f.getChildFile ("bank.vendril").replaceWithText ("RIFF and so on");
                           return f.getChildFile ("bank.vendril");
                       },
                       "The specified file is not a valid Vendril soundbank." },
        MetadataCase { "NoEntries",
                       [] (const juce::File& f) {
                           f.createDirectory();
                           // The archive is well formed but has no entries, which has to be told
                           // apart from a file that is no archive.
                           vendril::tools::SoundbankArchiveWriter().writeTo (f.getChildFile ("bank.vendril"));
                           return f.getChildFile ("bank.vendril");
                       },
                       "The specified soundbank is empty." },
        MetadataCase { "NoMetadata", [] (const juce::File& f) { return archiveWith (f, {}); },
                       "The soundbank you specified doesn't contain required metadata information" },
        MetadataCase { "BlankMetadata", [] (const juce::File& f) { return archiveWith (f, " "); },
                       "Failed to parse metadata xml: " },
        MetadataCase { "MalformedMetadata", [] (const juce::File& f) { return archiveWith (f, "<plist><dict><key>title</dict>"); },
                       "Failed to parse metadata xml: " },
        MetadataCase { "NoTitle",
                       [] (const juce::File& f) { return archiveWith (f, "<plist><dict><key>genre</key><string>Pop</string></dict></plist>"); },
                       "The soundbank's metadata doesn't contain a title" },
        MetadataCase { "TitleTooLong",
                       [] (const juce::File& f) {
                           // 256 characters is one more than the longest title allowed.
                           return archiveWith (f, "<plist><dict><key>title</key><string>" + juce::String::repeatedString ("t", 256)
                                                      + "</string></dict></plist>");
                       },
                       "The soundbank's title is longer than 255 characters." },
        MetadataCase { "MetadataTooLarge",
                       [] (const juce::File& f) {
                           // The XML in front is well formed and has a title, so the trailing
                           // spaces, which alone fill the bound, are the only reason to refuse it.
                           return archiveWith (f, titledPlist ("Big") + juce::String::repeatedString (" ", LibraryLimits::maxMetadataBytes));
                       },
                       "The soundbank's metadata is too large" },
        MetadataCase { "SelfReferencingEntity", [] (const juce::File& f) { return archiveWith (f, vendril::tools::getHostileMetadata()[0]); },
                       notAllowed },
        MetadataCase { "ThirtyThousandLevels", [] (const juce::File& f) { return archiveWith (f, vendril::tools::getHostileMetadata()[1]); },
                       notAllowed },
        MetadataCase { "QuadraticExpansion", [] (const juce::File& f) { return archiveWith (f, vendril::tools::getHostileMetadata()[2]); },
                       notAllowed }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The title can be read without an import, so this route must refuse the same texts. It has no
// error message to give: a refusal is an empty title. The plain title shows that predefined
// entities such as "&amp;" are still resolved.
TEST_F (Import, TheTitleReadRefusesHostileMetadataAndReadsAPlainOne)
{
    for (const auto& plist : vendril::tools::getHostileMetadata())
        EXPECT_EQ (readSoundbankTitle (archiveWith (getArchiveFolder(), plist)), "") << plist.substring (0, 80);

    EXPECT_EQ (readSoundbankTitle (archiveWith (getArchiveFolder(), titledPlist ("Plain &amp; Simple"))), "Plain & Simple");
}

TEST_F (Import, StatusMessagesCoverEveryArchiveStatus)
{
    EXPECT_EQ (getArchiveStatusMessage (401), "The specified soundbank is empty.");
    EXPECT_EQ (getArchiveStatusMessage (402), "The specified file is not a valid Vendril soundbank.");
    EXPECT_EQ (getArchiveStatusMessage (403), "The specified file is not accessible.");
    EXPECT_EQ (getArchiveStatusMessage (404), "The specified file does not exist.");
    // 7 is none of the four codes above, so it gets the general message.
    EXPECT_EQ (getArchiveStatusMessage (7), "The soundbank you specified could not be opened.");
}

// A DOCTYPE that only names an external DTD is accepted, unlike one that declares entities. The
// integer genre and the <true/> flag are not strings and are skipped, which leaves "Various" and
// 0.
TEST_F (Import, MetadataValuesOfOtherKindsAreSkippedAndTitlesCannotSplitAUrl)
{
    const auto plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\"><dict>"
                       "<key>title</key><string> AC/DC Riffs </string>"
                       "<key>genre</key><integer>5</integer>"
                       "<key>serial</key><string>77</string>"
                       "<key>randomEnabled</key><true/>"
                       "</dict></plist>";
    ASSERT_EQ (add (archiveWith (getArchiveFolder(), plist)), "");

    EXPECT_EQ (db->queryRows ("SELECT title, genre, serialPrefix, rndEnabled FROM Soundbank"),
               juce::StringArray ("AC-DC Riffs|Various|77|0"));
    // Reading the sample back shows that the changed title also works in a URL.
    EXPECT_EQ (readAll (library->createInputStream ("vendril:AC-DC Riffs/x.wav")), juce::MemoryBlock (16, true));
}

struct GenreCase
{
    const char* name;
    // Raw XML placed inside the dictionary, or empty for no genre at all.
    const char* genreEntry;
    const char* expectedGenre;
};

class ImportGenre : public Import, public ::testing::WithParamInterface<GenreCase>
{
};

// The serial "1001…" is catalogued as House; only a string entry sets the genre.
TEST_P (ImportGenre, ComesFromAStringEntryOnly)
{
    // Of the serial "10017-ABCD" only the first four characters are kept as the prefix, hence
    // "1001" below. A shorter serial such as "77" is kept whole.
    const auto plist = juce::String ("<plist><dict><key>title</key><string>Catalogued</string>"
                                     "<key>serial</key><string>10017-ABCD</string>")
                       + GetParam().genreEntry + "</dict></plist>";
    ASSERT_EQ (add (archiveWith (getArchiveFolder(), plist)), "");

    EXPECT_EQ (db->queryRows ("SELECT serialPrefix, genre FROM Soundbank"),
               juce::StringArray ("1001|" + juce::String (GetParam().expectedGenre)));
}

INSTANTIATE_TEST_SUITE_P (Cases, ImportGenre,
                          ::testing::Values (GenreCase { "None", "", "Various" },
                                             GenreCase { "Integer", "<key>genre</key><integer>3</integer>", "Various" },
                                             GenreCase { "String", "<key>genre</key><string>Techno</string>", "Techno" }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// An archive can list the same path more than once. One sample row must result, with two ancestor
// rows rather than the six that three copies would give.
TEST_F (Import, APathListedThreeTimesIsImportedOnce)
{
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Thrice", "House", "9001", "true");
    for (int i = 0; i < 3; ++i)
        writer.addFile ("Loops/01syn120_C_1.wav", juce::MemoryBlock (16, true));

    getArchiveFolder().createDirectory();
    const auto file = getArchiveFolder().getChildFile ("thrice.vendril");
    // Checks the write first, so that a failed write is not mistaken for a failed import.
    ASSERT_TRUE (writer.writeTo (file));
    ASSERT_EQ (add (file), "");

    EXPECT_EQ (db->queryStrings ("SELECT url FROM Sample"), juce::StringArray ("vendril:Thrice/Loops/01syn120_C_1.wav"));
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor"), 2) << "the bank's top folder and Loops";
}

struct FlagCase
{
    const char* text;
    bool expected;
};

class RandomEnabledFlag : public ::testing::TestWithParam<FlagCase>
{
};

// Fills the dictionary directly, without any XML, so only the reading of the text is tested. Case
// and surrounding spaces do not matter, and whatever is not one of the texts for true counts as
// false, including an empty text and "2".
TEST_P (RandomEnabledFlag, ReadsOnlyTheTextsOfTrue)
{
    juce::StringPairArray dictionary (true);
    dictionary.set ("randomEnabled", GetParam().text);
    EXPECT_EQ (SoundbankMetadata::fromDictionary (dictionary).randomEnabled, GetParam().expected);
}

// The cases have no name function, because texts such as "" and " TRUE " cannot be test names;
// GoogleTest numbers them instead.
INSTANTIATE_TEST_SUITE_P (Texts, RandomEnabledFlag,
                          ::testing::Values (FlagCase { "true", true }, FlagCase { "yes", true }, FlagCase { "on", true },
                                             FlagCase { "1", true }, FlagCase { " TRUE ", true }, FlagCase { "0", false },
                                             FlagCase { "false", false }, FlagCase { "", false }, FlagCase { "2", false }));

TEST_F (Import, HostileTitlesAndEntryNamesAreStoredAndFound)
{
    // The title holds a quote, a LIKE wildcard and a complete SQL statement, but no slash, so it
    // appears in the URLs unchanged.
    const juce::String title ("It's 100% ';DROP TABLE Sample;--");
    TestSoundbank bank (title);
    // Names with SQL, wildcards, "..", a leading slash, a backslash or characters outside ASCII
    // are kept as they stand, neither cleaned nor resolved. The last is spelled as UTF-8 bytes so
    // that it does not depend on the source file's encoding.
    const juce::StringArray paths { "it's 50%_done.wav", "';DROP TABLE Sample;--.wav", "../up.wav", "F/x/y.wav",
                                    "/lead.wav", "F/..\\back.wav", juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac/\xc3\xa4.wav")) };
    for (const auto& path : paths)
        bank.addWav (path);

    ASSERT_EQ (add (bank), "");

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        // "/lead.wav" gives two slashes in a row after the title, and the lookup has to keep both.
        const auto url = "vendril:" + title + "/" + path;
        const auto sample = library->getSampleByUrl (url);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->getUrl(), url);
        EXPECT_EQ (readAll (library->createInputStream (url)), bank.getBytes (path));
    }

    // The table still exists and holds one row for each path, so none of the names ran as SQL and
    // no two were merged.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), paths.size());
    EXPECT_EQ (db->integrityCheck(), "ok");
}

TEST_F (Import, ASecondBankWithAnInstalledTitleIsRefused)
{
    ASSERT_EQ (add (TestSoundbank ("Shared Title"), "first.vendril"), "");

    // Titles are compared without regard to case, and the message quotes the title as the refused
    // bank spells it.
    for (const auto* title : { "Shared Title", "SHARED title" })
    {
        TestSoundbank other (title);
        other.addWav ("a.wav");
        EXPECT_EQ (add (other, "second.vendril"), "The soundbank 'second.vendril' could not be opened.\n A soundbank titled '"
                                                      + juce::String (title) + "' is already installed.");
    }

    // Both attempts must leave the first bank as the only one.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Soundbank"), 1);
}

TEST_F (Import, SuspectSampleEntriesAreImportedAndEachLoggedOnce)
{
    TestSoundbank bank ("Suspect");
    bank.addWav ("a/good.wav");
    auto liar = bank.getBytes ("a/good.wav");
    // The size field at byte 4 of a RIFF file counts what follows its first eight bytes, so an
    // honest value is the size minus 8. With the size plus 1 the header claims the size plus 9: a
    // file of 100 bytes would claim 109.
    const auto claimed = (juce::uint32) liar.getSize() + 1;
    liar.copyFrom (&claimed, 4, 4);

    // Each entry has a different defect: no bytes at all, a wrong size, four bytes that stop
    // inside the header, and text long enough for a header but without one.
    bank.getWriter().addFile ("a/empty.wav", {});
    bank.getWriter().addFile ("a/liar.wav", liar);
    bank.getWriter().addFile ("a/short.wav", bytesOf ("RIFF"));
    bank.getWriter().addFile ("a/text.wav", bytesOf ("plain text, no audio"));

    // Has to exist before the import starts, or the warnings would be missed.
    const vendril::test::LogCapture capture;
    ASSERT_EQ (add (bank), "");

    EXPECT_EQ (db->queryStrings ("SELECT name FROM Sample ORDER BY name"),
               juce::StringArray ("empty.wav", "good.wav", "liar.wav", "short.wav", "text.wav"));
    const auto claim = juce::String (liar.getSize() + 9) + " bytes but holds " + juce::String (liar.getSize());
    // The whole list is compared, so a second warning for one sample or any warning for good.wav
    // fails the test.
    EXPECT_EQ (capture.linesOf ("SoundbankImport", "WARN "),
               juce::StringArray ("Soundbank 'Suspect': the sample a/empty.wav is empty; imported all the same.",
                                  "Soundbank 'Suspect': the sample a/liar.wav claims " + claim + "; imported all the same.",
                                  "Soundbank 'Suspect': the sample a/short.wav is too short for a WAV header; imported all the same.",
                                  "Soundbank 'Suspect': the sample a/text.wav has no WAV header; imported all the same."));
}

TEST_F (Import, TheDemoSoundbankImportsEverySample)
{
    const auto file = getArchiveFolder().getChildFile ("Vendril 2 Demo.vendril");
    getArchiveFolder().createDirectory();
    ASSERT_TRUE (vendril::tools::writeDemoSoundbank (file));
    ASSERT_EQ (add (file), "");

    // The demo bank's own path list sets the expected count, so samples can be added to it without
    // a change here.
    const auto paths = vendril::tools::getDemoSoundbankSamplePaths();
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), paths.size());
    EXPECT_EQ (db->queryStrings ("SELECT name FROM Sample WHERE folderType=1 ORDER BY id"),
               juce::StringArray ("01mix120_a_1.wav", "02drm120_1.wav", "03bse120_a_1.wav", "04pad120_a_1.wav"));
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Instrument WHERE family='Other'"), 0) << "every abbreviation is known";
    // One serial prefix can have several genres, each in a row of its own.
    EXPECT_EQ (db->queryStrings ("SELECT name FROM SoundbankGenre WHERE serialPrefix='1001' ORDER BY id"),
               juce::StringArray ("House", "Electronica"));

    for (const auto& path : paths)
        EXPECT_GT (readAll (library->createInputStream ("vendril:Vendril 2 Demo/" + path)).getSize(), 1000u) << path;
}
TEST_F (Import, AbbreviationsUnknownInLaterBanksJoinTheOtherFamilyInOrder)
{
    // The banks share a serial but not a title, so all three are accepted. "zzz" arrives first and
    // then moves to 2 when "aaa" takes 1; the third bank brings "zzz" again and must not add a
    // second row.
    for (const auto& [title, path] : { std::pair ("First", "Loops/01zzz120_C_1.wav"), std::pair ("Second", "Loops/01aaa120_C_1.wav"),
                                       std::pair ("Third", "Loops/01zzz100_C_1.wav") })
    {
        // The serial is the same for each bank, while title and file name differ.
        vendril::test::TestSoundbank bank (title, "9001");
        bank.addWav (path);
        ASSERT_EQ (add (bank, juce::String (title) + ".vendril"), "");
    }

    EXPECT_EQ (db->queryRows ("SELECT abbr, nameSortNo FROM Instrument WHERE family='Other' ORDER BY nameSortNo"),
               juce::StringArray ("aaa|1", "zzz|2"));
}
} // namespace
