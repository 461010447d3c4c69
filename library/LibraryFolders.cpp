/*
 * Resolves the user data folder anew on each call, keeping no cached path.
 */
#include "library/LibraryFolders.h"

juce::File getUserDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VendrilPlayer");
    folder.createDirectory();
    return folder;
}
