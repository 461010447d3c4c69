/*
 * Builds two byte scripts for each row below rowCount and saves each to its own file in the folder
 * named by the first argument. A script opens with the bytes from setUp; factors, blocks and
 * direct Writer calls then append operation codes with their operands, so call order is the order
 * in the file. No engine runs here. The folder must already exist, since opening a file does not
 * create it.
 */
#include "tools/fuzz/EngineFuzzInput.h"

#include <cmath>
#include <fstream>
#include <string>

// Writes the engine fuzzer's first inputs into a folder: for every engine, the player's calling
// order over a few blocks with a factor change, a NaN sample, a flush and a reset; and a few
// hostile sequences (refused factors and sizes, input that does not fit).
namespace
{
using namespace enginefuzz;

// The channel count is stored less one, so 2 goes in as 1. The casts wrap silently: keep channels
// within 1 to 256 and blockSize below 65536.
Writer setUp (int row, int rateIndex, int channels, int blockSize)
{
    Writer writer;
    writer.byte (static_cast<std::uint8_t> (row)).byte (static_cast<std::uint8_t> (rateIndex)).byte (static_cast<std::uint8_t> (channels - 1));
    writer.u16 (static_cast<std::uint16_t> (blockSize));
    return writer;
}

void factors (Writer& writer, float stretch, float pitch)
{
    writer.byte (setStretchPitch).f32 (stretch).f32 (pitch).byte (0);
}

void blocks (Writer& writer, int count, int size, Inject inject = noInjection)
{
    writer.byte (setOutputBlockSize).i32 (size);
    // The injection goes into one block only, the one at count / 2: with 24 blocks, index 12.
    for (int i = 0; i < count; ++i)
        writer.byte (process).byte (exactNeed).u16 (0).byte (static_cast<std::uint8_t> (i)).byte (i == count / 2 ? inject : noInjection).u16 (77);
}

bool save (const std::string& folder, const std::string& name, const Writer& writer)
{
    std::ofstream file (folder + "/" + name, std::ios::binary);
    file.write (reinterpret_cast<const char*> (writer.get().data()), static_cast<std::streamsize> (writer.get().size()));
    // A failed open makes the write do nothing and gives false here.
    return file.good();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];

    bool ok = true;
    for (int row = 0; row < rowCount; ++row)
    {
        Writer player = setUp (row, 0, 2, 1024);
        factors (player, 1.25f, 0.9f);
        blocks (player, 24, 128, notANumber);
        factors (player, 0.5f, 2.0f);
        blocks (player, 12, 128, plusInfinity);
        player.byte (flush).byte (7).byte (reset);
        factors (player, 2.0f, 0.5f);
        blocks (player, 12, 256);
        player.byte (queries).byte (flush).byte (7);
        // After one failed save, the short circuit skips the later ones and main returns 1.
        ok = ok && save (folder, "player-" + std::to_string (row), player);

        Writer hostile = setUp (row, 1, 3, 100);
        factors (hostile, std::nanf (""), 1.0f);
        factors (hostile, 0.02f, 8.0f);
        // The smallest int is written as a subtraction because 2147483648 does not fit an int
        // literal.
        hostile.byte (setFormantFactor).f32 (-1.0f).byte (setEnvelopeOrder).i32 (-2147483647 - 1).byte (setCoreOption).i32 (3);
        hostile.byte (setOutputBlockSize).i32 (1025).byte (setOutputBlockSize).i32 (-1);
        blocks (hostile, 4, 100, minusInfinity);
        hostile.byte (process).byte (surplus).u16 (60000).byte (1).byte (0).u16 (0);
        hostile.byte (process).byte (needMinus).u16 (1).byte (2).byte (0).u16 (0);
        hostile.byte (flush).byte (0).byte (flush).byte (3).byte (process).byte (exactNeed).u16 (0).byte (3).byte (0).u16 (0);
        hostile.byte (getMaxFramesNeeded).f32 (0.0125f).f32 (8.0f).byte (reset).byte (reset);
        ok = ok && save (folder, "hostile-" + std::to_string (row), hostile);
    }
    return ok ? 0 : 1;
}
