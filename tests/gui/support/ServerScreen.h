#pragma once

#include <cstdint>
#include <vector>

namespace vendril::test
{
/** Pixels read back from the X server: what a person sees there, whatever the program's own
    components believe they show. Row by row, 0xAARRGGBB with alpha 0xFF; empty when there is no
    display or the area lies outside the screen. */
struct ServerPixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;

    bool isEmpty() const noexcept { return argb.empty(); }
    std::uint32_t at (int x, int y) const { return argb[static_cast<size_t> (y * width + x)]; }
};

/** The screen's pixels in the area (screen coordinates), read from the server's root window on
    a connection of its own. */
ServerPixels grabServerScreen (int x, int y, int width, int height);
} // namespace vendril::test
