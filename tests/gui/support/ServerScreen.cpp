/*
 * Copies a rectangle of the X root window into 32-bit pixels, scaling each colour channel to 8
 * bits by the masks of the image received. Any failure on the way leaves the result empty with
 * zero width and height.
 */
#include "tests/gui/support/ServerScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vendril::test
{
namespace
{
/** The 8-bit value of the channel that the mask selects in the pixel. */
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    // Without a set bit the search for the lowest one below would never end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    // For the mask 0x07E0 the shift is 5 and the maximum 63, so the pixel 0x0400 holds 32 and
    // gives 32 * 255 / 63 = 129.
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint32_t> (((pixel & mask) >> shift) * 255UL / maximum);
}
} // namespace

ServerPixels grabServerScreen (int x, int y, int width, int height)
{
    ServerPixels pixels;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    // XGetImage answers an area reaching beyond the root window with a protocol error, not a
    // clipped image. On a screen 1920 wide, x 1900 with width 30 ends at 1930 and is turned down
    // here.
    if (width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= attributes.width && y + height <= attributes.height)
    {
        if (auto* image = XGetImage (display, root, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap))
        {
            pixels.width = width;
            pixels.height = height;
            pixels.argb.reserve (static_cast<size_t> (width * height));
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                {
                    const auto pixel = XGetPixel (image, column, row);
                    pixels.argb.push_back (0xFF000000u | channel (pixel, image->red_mask) << 16 | channel (pixel, image->green_mask) << 8
                                           | channel (pixel, image->blue_mask));
                }
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return pixels;
}
} // namespace vendril::test
