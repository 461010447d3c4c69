#pragma once

#include "player/instance/VendrilPlayerInstance.h"

namespace vendril::test
{
/** Deletes the GUI holder's main component of an instance when it goes, as the plug-in processor
    does for its own: the holder keeps the main component across editor windows and leaves its
    deletion to the instance's owner. Declare it right after the instance it releases. */
class MainComponentRelease
{
public:
    explicit MainComponentRelease (VendrilPlayerInstance& ownedInstance) : instance (ownedInstance) {}
    ~MainComponentRelease() { delete instance.getGuiHolder().getMainComponent(); }

    MainComponentRelease (const MainComponentRelease&) = delete;
    MainComponentRelease& operator= (const MainComponentRelease&) = delete;

private:
    VendrilPlayerInstance& instance;
};
} // namespace vendril::test
