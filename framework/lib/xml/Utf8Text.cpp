#include "framework/lib/xml/Utf8Text.h"

namespace hrbControllableLib
{
bool isValidUtf8 (const char* bytes, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    size_t i = 0;

    while (i < size)
    {
        const unsigned lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte fixes the length and the range of the second byte (Unicode's table of
        // well-formed sequences): E0 and F0 exclude the overlong forms, ED the surrogates, F4
        // everything above U+10FFFF; C0, C1 and F5..FF never occur.
        size_t length = 0;
        unsigned low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (size - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}
} // namespace hrbControllableLib
