/*
 * Calls getUserDataFolder() under a scoped home folder and checks the path it returns and the
 * folder it leaves on disk.
 */
#include "library/LibraryFolders.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
TEST (LibraryFolders, TheUserDataFolderIsMadeInTheDocumentsFolderAndServesTheDatabase)
{
    const vendril::test::ScopedHome home;
    const auto expected = home.getChildFile ("Documents/VendrilPlayer");
    // If the folder existed already, the isDirectory() check below would not show that the call
    // made it.
    ASSERT_FALSE (expected.exists());

    EXPECT_EQ (getUserDataFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (VendrilLibraryDatabase::getDefaultDataFolder(), expected);
}

TEST (LibraryFolders, FollowsTheDocumentsFolderTheUserNamed)
{
    const vendril::test::ScopedHome home;
    ASSERT_TRUE (home.getChildFile ("Dokumente").createDirectory());
    ASSERT_TRUE (home.getChildFile (".config").createDirectory());
    // The $HOME in this entry has to resolve to the scoped home for the expected path to match.
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));

    EXPECT_EQ (getUserDataFolder(), home.getChildFile ("Dokumente/VendrilPlayer"));
    EXPECT_TRUE (home.getChildFile ("Dokumente/VendrilPlayer").isDirectory());
}
} // namespace
