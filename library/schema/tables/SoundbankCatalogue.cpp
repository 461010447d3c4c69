/*
 * Turns a built-in text of quoted, comma-separated lines into a map from serial prefix to genre
 * text, and writes such maps into SoundbankGenre as one row per single genre. The map is parsed on
 * first request and shared afterwards. Filling takes any map of the same shape, so the built-in
 * catalogue and a single soundbank's genres go through the same delete-then-insert path.
 */
#include "library/schema/tables/SoundbankCatalogue.h"

#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
// One line per soundbank product: serial prefix, product title and genre text (one genre, or
// several joined by "-").
const char* const catalogueText =
    "1001,\"House Essentials\",\"House\"\n"
    "1002,\"Techno Sessions\",\"Techno\"\n"
    "1003,\"Hip Hop Toolkit\",\"Hip Hop\"\n"
    "1004,\"Drum And Bass Essentials\",\"Drum And Bass\"\n"
    "1005,\"Chillout Sessions\",\"Chillout\"\n"
    "1006,\"Cinematic Toolkit\",\"Cinematic\"\n"
    "1007,\"Instruments Essentials\",\"Instruments\"\n"
    "1008,\"Soundeffects Sessions\",\"Soundeffects\"\n"
    "1009,\"Various Toolkit\",\"Various\"\n"
    "1010,\"Trance Essentials\",\"Trance\"\n"
    "1011,\"Dubstep Sessions\",\"Dubstep\"\n"
    "1012,\"Electro Toolkit\",\"Electro\"\n"
    "1013,\"Pop Essentials\",\"Pop\"\n"
    "1014,\"Rock Sessions\",\"Rock\"\n"
    "1015,\"Funk Toolkit\",\"Funk\"\n"
    "1016,\"Soul Essentials\",\"Soul\"\n"
    "1017,\"Jazz Sessions\",\"Jazz\"\n"
    "1018,\"Latin Toolkit\",\"Latin\"\n"
    "1019,\"World Essentials\",\"World\"\n"
    "1020,\"Reggae Sessions\",\"Reggae\"\n"
    "1021,\"Dancehall Toolkit\",\"Dancehall\"\n"
    "1022,\"RnB Essentials\",\"RnB\"\n"
    "1023,\"Trap Sessions\",\"Trap\"\n"
    "1024,\"Ambient Toolkit\",\"Ambient\"\n"
    "1025,\"Breakbeat Essentials\",\"Breakbeat\"\n"
    "1026,\"Garage Sessions\",\"Garage\"\n"
    "1027,\"Minimal Toolkit\",\"Minimal\"\n"
    "1028,\"Deep House Essentials\",\"Deep House\"\n"
    "1029,\"Tech House Sessions\",\"Tech House\"\n"
    "1030,\"Progressive Toolkit\",\"Progressive\"\n"
    "1031,\"Disco Essentials\",\"Disco\"\n"
    "1032,\"Lounge Sessions\",\"Lounge\"\n"
    "1033,\"Downtempo Toolkit\",\"Downtempo\"\n"
    "1034,\"Trip Hop Essentials\",\"Trip Hop\"\n"
    "1035,\"Orchestral Sessions\",\"Orchestral\"\n"
    "1036,\"Country Toolkit\",\"Country\"\n"
    "1037,\"Blues Essentials\",\"Blues\"\n"
    "1038,\"Metal Sessions\",\"Metal\"\n"
    "1039,\"Indie Toolkit\",\"Indie\"\n"
    "1040,\"Electronica Essentials\",\"Electronica\"\n"
    "1041,\"Experimental Sessions\",\"Experimental\"\n"
    "1042,\"Dance Toolkit\",\"Dance\"\n"
    "1043,\"Percussion Essentials\",\"Percussion\"\n"
    "1044,\"Acoustic Sessions\",\"Acoustic\"\n"
    "1045,\"Vocals Toolkit\",\"Vocals\"\n"
    "1046,\"House and Techno\",\"House - Techno\"\n"
    "1047,\"Hip Hop and RnB\",\"Hip Hop - RnB\"\n"
    "1048,\"Chillout and Lounge\",\"Chillout - Lounge\"\n"
    "1049,\"Cinematic and Orchestral\",\"Cinematic - Orchestral\"\n"
    "1050,\"Funk and Soul\",\"Funk - Soul\"\n"
    "1051,\"Drum And Bass and Breakbeat\",\"Drum And Bass - Breakbeat\"\n"
    "1052,\"Pop and Dance\",\"Pop - Dance\"\n"
    "1053,\"Rock and Indie\",\"Rock - Indie\"\n"
    "1054,\"Latin and World\",\"Latin - World\"\n"
    "1055,\"Reggae and Dancehall\",\"Reggae - Dancehall\"\n"
    "1056,\"Deep House and Minimal\",\"Deep House - Minimal\"\n"
    "1057,\"Trip Hop and Downtempo\",\"Trip Hop - Downtempo\"\n"
    "1058,\"Electro and Electronica\",\"Electro - Electronica\"\n"
    "1059,\"Jazz and Blues\",\"Jazz - Blues\"\n"
    "1060,\"Ambient and Experimental\",\"Ambient - Experimental\"\n";

// Takes fields 0 and 2 of each line and drops the title. The line for 1046 gives the key 1046 with
// the value "House - Techno", still joined; splitting is left to fillSoundbankGenres.
juce::StringPairArray parseCatalogue()
{
    // False makes key comparison case-sensitive, so prefixes that differ only in case stay
    // separate entries.
    juce::StringPairArray catalogue (false);

    for (const auto& line : juce::StringArray::fromLines (catalogueText))
    {
        // The text ends in a line break, and a blank line or one of bare commas has no prefix to
        // use as a key.
        if (line.trim().isEmpty() || line == ",,")
            continue;

        // The quote character keeps a comma inside quotes from splitting a field, but the quotes
        // stay in the tokens, hence unquoted() below.
        const auto fields = juce::StringArray::fromTokens (line, ",", "\"");
        catalogue.set (fields[0], fields[2].unquoted().trim());
    }

    return catalogue;
}
} // namespace

// The returned reference stays valid until static objects are destroyed at program exit.
const juce::StringPairArray& buildSoundbankCatalogue()
{
    // A function-local static is built exactly once, even when two threads ask at the same time.
    static const juce::StringPairArray catalogue = parseCatalogue();
    return catalogue;
}

// Deleting a prefix's rows before inserting makes a repeated call replace its genres instead of
// doubling them. A prefix with an empty text ends up with no rows, and prefixes absent from the
// pairs keep theirs.
void fillSoundbankGenres (SQLiteTransaction& transaction, const juce::StringPairArray& pairs)
{
    // Both statements are prepared once and reused for every prefix, so each needs a reset before
    // new values are bound.
    SQLiteStatement remove (transaction, "DELETE FROM SoundbankGenre WHERE serialPrefix=?;");
    // The null lets SQLite assign the row's integer key; the two parameters are the genre and then
    // the prefix.
    SQLiteStatement insert (transaction, "INSERT INTO SoundbankGenre VALUES (null, ?, ?);");

    // Keys and values are parallel arrays, so index i picks a prefix and its own text.
    const auto& prefixes = pairs.getAllKeys();
    const auto& genreTexts = pairs.getAllValues();

    for (int i = 0; i < prefixes.size(); ++i)
    {
        const auto& prefix = prefixes[i];

        remove.reset();
        remove.bindString (1, prefix);
        remove.execute();

        // "House - Techno" splits into "House " and " Techno", which trimming turns into two rows.
        // Each hyphen separates, so a genre name must not contain one.
        for (const auto& piece : juce::StringArray::fromTokens (genreTexts[i].unquoted().trim(), "-", {}))
        {
            const auto genre = piece.trim();
            // A leading, trailing or doubled hyphen leaves an empty piece, which must not become a
            // row.
            if (genre.isEmpty())
                continue;

            insert.reset();
            insert.bindString (1, genre);
            insert.bindString (2, prefix);
            insert.executeInsert();
        }
    }
}

void setSoundbankGenres (SQLiteTransaction& transaction, const juce::String& serialPrefix, const juce::String& genreText)
{
    // One pair is enough, because the fill touches only the prefixes it is given.
    juce::StringPairArray pair (false);
    pair.set (serialPrefix, genreText);
    fillSoundbankGenres (transaction, pair);
}
