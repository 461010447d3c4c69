// The quality bench: runs time-stretch / pitch-shift engines on the same generated inputs and
// prints one table of their measured quality and cost, or checks one engine against limits.

#include "bench/quality/BenchConfig.h"
#include "bench/quality/EngineCatalogue.h"
#include "bench/quality/QualityMeasurement.h"
#include "bench/quality/QualityThresholds.h"
#include "bench/quality/ReportTable.h"
#include "bench/quality/TestSignals.h"
#include "bench/quality/real/RealRun.h"
#include "dsp/vector/VectorOps.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace vendril::quality;

// A missed limit and an unusable command line exit with different codes, so a calling script can
// tell a poor engine from a mistyped option.
constexpr int exitCheckFailed = 1;
constexpr int exitUsage = 2;

// What the command line asked for, before engine names are looked up. An empty optional means the
// option was not given, which differs from a given 1.0: --stretch 1 runs that single setting,
// while no option runs the whole grid.
struct Options
{
    std::vector<std::string> engines;
    std::optional<std::string> checkEngine;
    std::optional<double> stretch;
    // A frequency ratio. --semitones N is stored here as 2^(N/12), so 12 becomes 2.0 and -12
    // becomes 0.5. It shares the field with --pitch, so the later of the two on the command line
    // wins.
    std::optional<double> pitch;
    std::string dumpFolder;
    double drumStartSeconds = TestSignals::defaultDrumStartSeconds;
    /** The vector level cap to select before anything runs; none: the best level. */
    std::optional<int> vectorLevel;
    bool list = false;
    /** Runs over the recorded corpus instead of the generated inputs. */
    bool real = false;
    // This flag, listOnsets, corpusFolder and loops are handed on only to the --real run; the
    // generated run ignores them.
    bool quick = false;
    bool listOnsets = false;
    std::string corpusFolder = VENDRIL_BENCH_CORPUS_FOLDER;
    std::vector<std::string> loops;
};

void printUsage (std::FILE* out)
{
    std::fputs ("usage: vendril_quality_bench [--engines a,b,...] [--stretch S] [--pitch P | --semitones N] [--dump FOLDER]\n"
                "                             [--vector-level N] [--drum-start SECONDS]\n"
                "       vendril_quality_bench --check ENGINE [--stretch S] [--pitch P | --semitones N]\n"
                "       vendril_quality_bench --real [--check ENGINE | --engines a,b,...] [--quick] [--loops a,b,...]\n"
                "                             [--stretch S] [--semitones N] [--corpus FOLDER] [--onsets]\n"
                "       vendril_quality_bench --list\n"
                "--dump FOLDER also writes every output there as a WAV file.\n"
                "Without a setting, every engine runs over the standard grid of settings it supports.\n"
                "--check exits 1 and names each failing metric when the engine misses a limit.\n"
                "--vector-level N caps the vector level (0 plain, 3 SSE2, 4 SSE3, 5 SSE4, 6 AVX) for the whole run.\n"
                "--drum-start SECONDS puts the drum loop's first kick there (default 0.1): a few values between 0.1\n"
                "and 0.15 move its hits through the engines' frame grids, where a fault may show at some only.\n"
                "--real runs over the recorded corpus the build makes (--corpus FOLDER reads another), over its grid of\n"
                "time factors, shifts and block sizes; --quick takes five of its loops and four settings; with --check\n"
                "it judges the engine by the goals for recorded material. Without a corpus it says so and exits 77.\n"
                "--onsets follows each row of --real with its matched onsets: input time and offset from where it belongs.\n",
                out);
}

// Splits at commas and drops empty parts, so "a,,b," gives a and b. A lone "," gives an empty
// list, which main treats as if --engines had not been given.
std::vector<std::string> splitList (const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream (text);
    for (std::string part; std::getline (stream, part, ',');)
        if (! part.empty())
            parts.push_back (part);
    return parts;
}

// Accepts the text only when it is a complete, finite number not below the lowest value;
// lowestAllowed decides whether that bound itself counts. With a bound of 0, "0" is refused for
// --stretch but accepted for --drum-start.
std::optional<double> parseAtLeast (const std::string& text, double lowest, bool lowestAllowed)
{
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    // The first test catches text without a number, including empty text, where *end is already
    // the terminator. The second catches leftovers: "1.5x" stops at the x. The finite test is
    // needed because strtod also reads "inf" and "nan".
    if (end == text.c_str() || *end != '\0' || ! std::isfinite (value) || value < lowest || (value == lowest && ! lowestAllowed))
        return std::nullopt;
    return value;
}

// Walks the arguments once, and a repeated option overwrites its earlier value. The ++i in a
// branch consumes the value, so the loop does not read it again as an option. Any nullopt makes
// main print the usage text and exit.
std::optional<Options> parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // An option that needs a value matches only when another argument follows. A trailing
        // --stretch therefore falls through to the final else and is refused, and argv is not read
        // past its last argument.
        const bool hasValue = i + 1 < argc;
        if (argument == "--list")
            options.list = true;
        else if (argument == "--real")
            options.real = true;
        else if (argument == "--quick")
            options.quick = true;
        else if (argument == "--onsets")
            options.listOnsets = true;
        else if (argument == "--corpus" && hasValue)
            options.corpusFolder = argv[++i];
        else if (argument == "--loops" && hasValue)
            options.loops = splitList (argv[++i]);
        else if (argument == "--engines" && hasValue)
            options.engines = splitList (argv[++i]);
        else if (argument == "--dump" && hasValue)
            options.dumpFolder = argv[++i];
        else if (argument == "--check" && hasValue)
            options.checkEngine = argv[++i];
        else if ((argument == "--stretch" || argument == "--pitch") && hasValue)
        {
            const auto value = parseAtLeast (argv[++i], 0.0, false);
            if (! value)
                return std::nullopt;
            (argument == "--stretch" ? options.stretch : options.pitch) = value;
        }
        else if (argument == "--drum-start" && hasValue)
        {
            const auto value = parseAtLeast (argv[++i], 0.0, true);
            if (! value)
                return std::nullopt;
            options.drumStartSeconds = *value;
        }
        else if (argument == "--semitones" && hasValue)
            options.pitch = std::exp2 (std::strtod (argv[++i], nullptr) / 12.0);
        else if (argument == "--vector-level" && hasValue)
        {
            char* end = nullptr;
            const long level = std::strtol (argv[++i], &end, 10);
            // Keeping the accepted levels within 0 to 6 leaves -1 free as the value main passes
            // when no cap was given.
            if (*end != '\0' || level < 0 || level > 6)
                return std::nullopt;
            options.vectorLevel = int (level);
        }
        else
            return std::nullopt;
    }
    return options;
}

/** The settings to run: the one given on the command line, or the standard grid. */
std::vector<StretchSetting> settingsFor (const Options& options)
{
    // Either option alone is enough to leave the grid. The other one then defaults to 1.0, so
    // --pitch 1.5 means stretch 1.0 with pitch 1.5.
    if (options.stretch || options.pitch)
        return { { options.stretch.value_or (1.0), options.pitch.value_or (1.0) } };
    return EngineCatalogue::standardSettings();
}

/** The settings an engine renders, both ways (the round trip runs the inverse setting too). */
std::vector<StretchSetting> supportedSettings (const StretchAdapter& adapter, const std::vector<StretchSetting>& settings)
{
    std::vector<StretchSetting> supported;
    for (const auto& setting : settings)
        if (adapter.supports (setting) && adapter.supports (setting.inverse()))
            supported.push_back (setting);
    return supported;
}

// Reuses one adapter for all the settings and prints each row as soon as it is measured. The
// adapter is dereferenced without a null test, so the name must be one the catalogue knows; main
// checks this beforehand. Settings the engine does not support are skipped without a message.
std::vector<QualityRow> measureEngine (const EngineCatalogue& catalogue, const std::string& name,
                                       const std::vector<StretchSetting>& settings, const QualityMeasurement& measurement,
                                       const ReportTable& table)
{
    std::vector<QualityRow> rows;
    auto adapter = catalogue.create (name);
    for (const auto& setting : supportedSettings (*adapter, settings))
    {
        rows.push_back (measurement.measure (*adapter, setting));
        table.printRow (rows.back());
    }
    return rows;
}

// Measures first, printing the table rows, then lists one PASS or FAIL line per metric and
// setting, and ends with a summary. The result becomes the exit code of the program.
int runCheck (const EngineCatalogue& catalogue, const Options& options, const QualityMeasurement& measurement, const ReportTable& table)
{
    const auto rows = measureEngine (catalogue, *options.checkEngine, settingsFor (options), measurement, table);
    const auto thresholds = QualityThresholds::forEngine (*options.checkEngine);
    // A set names a metric once in the summary even if it fails at several settings, and keeps the
    // names sorted.
    std::set<std::string> failed;
    std::printf ("\n");
    for (const auto& row : rows)
        for (const auto& verdict : thresholds.judge (row))
        {
            std::printf ("%s %-10s %-13s %s\n", verdict.passed ? "PASS" : "FAIL", verdict.metric.c_str(),
                         row.setting.label().c_str(), verdict.detail.c_str());
            if (! verdict.passed)
                failed.insert (verdict.metric);
        }

    if (failed.empty())
    {
        std::printf ("check passed: %s\n", options.checkEngine->c_str());
        return EXIT_SUCCESS;
    }
    std::string names;
    for (const auto& metric : failed)
        names += (names.empty() ? "" : ", ") + metric;
    std::printf ("check FAILED: %s misses the limits on %s\n", options.checkEngine->c_str(), names.c_str());
    return exitCheckFailed;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (! options)
    {
        printUsage (stderr);
        return exitUsage;
    }

    // Before any engine exists: the first selection fixes the level, later ones can only lower it.
    selectVectorLevel (options->vectorLevel.value_or (-1));

    const EngineCatalogue catalogue;
    if (options->list)
    {
        for (const auto& name : catalogue.getNames())
            std::printf ("%s\n", name.c_str());
        return EXIT_SUCCESS;
    }

    // --check takes precedence over --engines here, and an empty list stands for the whole
    // catalogue.
    auto engines = options->checkEngine ? std::vector<std::string> { *options->checkEngine }
                                        : (options->engines.empty() ? catalogue.getNames() : options->engines);
    // Every name is tried before anything is measured, so a typo in the last one stops the program
    // here and not partway through the table. The adapters made for this test are discarded at
    // once.
    for (const auto& name : engines)
        if (catalogue.create (name) == nullptr)
        {
            std::fprintf (stderr, "unknown engine \"%s\"; --list shows the known ones\n", name.c_str());
            return exitUsage;
        }

    // An engine without a usable setting would give runCheck no rows, hence no failures, and the
    // check would pass without having measured anything.
    if (options->checkEngine && supportedSettings (*catalogue.create (*options->checkEngine), settingsFor (*options)).empty())
    {
        std::fprintf (stderr, "%s supports none of the requested settings\n", options->checkEngine->c_str());
        return exitUsage;
    }

    // The recorded run returns from here, before the generated inputs are built, so --drum-start
    // has no effect on it. The vector level has already been selected and is not passed on.
    if (options->real)
    {
        RealRun::Options real;
        real.corpusFolder = options->corpusFolder;
        real.engines = options->engines;
        real.checkEngine = options->checkEngine;
        real.loops = options->loops;
        real.quick = options->quick;
        real.dumpFolder = options->dumpFolder;
        real.listOnsets = options->listOnsets;
        // RealSetting takes the shift in semitones, so the ratio is converted back: --semitones 7
        // was stored as about 1.498, and 12 x log2(1.498) gives 7 again. Without either option the
        // setting stays unset.
        if (options->stretch || options->pitch)
            real.setting = RealSetting { options->stretch.value_or (1.0), 12.0 * std::log2 (options->pitch.value_or (1.0)), 512 };
        return RealRun::run (catalogue, real);
    }

    // Taken before QualityMeasurement is constructed, so the time printed at the end includes
    // generating the inputs.
    const auto started = std::chrono::steady_clock::now();
    std::printf ("quality bench: %.0f Hz, %d channels, blocks of %d frames, vector level %d\n\n", BenchConfig::sampleRate,
                 BenchConfig::channels, BenchConfig::blockFrames, getVectorLevel());
    QualityMeasurement measurement (BenchConfig::sampleRate, options->drumStartSeconds);
    if (! options->dumpFolder.empty())
        measurement.setDumpFolder (options->dumpFolder);
    const ReportTable table (stdout);
    table.printHeader();

    // Only --check can change this. A plain table run exits with success however poor the values
    // are.
    int status = EXIT_SUCCESS;
    if (options->checkEngine)
        status = runCheck (catalogue, *options, measurement, table);
    else
        for (const auto& name : engines)
            measureEngine (catalogue, name, settingsFor (*options), measurement, table);

    std::printf ("\n");
    table.printLegend();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    std::printf ("ran in %.1f s\n", elapsed.count());
    return status;
}
