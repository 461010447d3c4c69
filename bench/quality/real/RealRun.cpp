/*
 * Drives a whole bench run from loading the corpus to the exit status. It narrows loops, settings
 * and engines to what the options ask for, measures each engine over each loop and setting it
 * supports, and prints rows as they come. The collected rows then feed the summary and, when one
 * engine is being checked, the goals that decide between pass and fail. A peer's rows are kept
 * apart from the checked engine's until the summary, because the goals take the two separately.
 */
#include "bench/quality/real/RealRun.h"

#include "bench/quality/BenchConfig.h"
#include "bench/quality/real/RealCorpus.h"
#include "bench/quality/real/RealGoals.h"
#include "bench/quality/real/RealMeasurement.h"
#include "bench/quality/real/RealReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace vendril::quality
{
namespace
{
/** The peer the check compares median timing with. */
const std::string timingPeer = "rubberband-r3";

// Searching backwards from position 0 can only match at the start of the name, which makes this a
// prefix test. It filters the default list only, so a test engine named in the options still runs.
bool isTestEngine (const std::string& name)
{
    return name == "identity" || name.rfind ("faulty-", 0) == 0;
}

// One adapter serves all loops and settings, so `name` must be one the catalogue can create. A
// setting the adapter does not support yields no row, and engines can therefore end up with
// different run counts.
std::vector<RealRow> measureEngine (const EngineCatalogue& catalogue, const std::string& name, const RealMeasurement& measurement,
                                    const std::vector<RealSetting>& settings, const RealReport& report, bool listOnsets)
{
    std::vector<RealRow> rows;
    auto adapter = catalogue.create (name);
    for (size_t loop = 0; loop < measurement.getLoops().size(); ++loop)
        for (const auto& setting : settings)
            if (adapter->supports (setting.toStretchSetting()))
            {
                rows.push_back (measurement.measure (*adapter, loop, setting));
                report.printRow (rows.back());
                if (listOnsets)
                    report.printOnsetOffsets (rows.back());
            }
    return rows;
}
} // namespace

std::vector<std::string> RealRun::quickLoops()
{
    // These have to match loop names in the corpus exactly; if one is absent, a quick run stops
    // with status 2.
    return { "tr808-long-kick-90", "pearl-hat-swing-96", "clarinet-soft-95", "electric-roll-175", "hardelectro-clap-132" };
}

int RealRun::run (const EngineCatalogue& catalogue, const Options& options)
{
    std::string problem;
    auto loops = RealCorpus::load (options.corpusFolder, problem);
    if (loops.empty())
    {
        std::printf ("recorded corpus missing: %s; tools/install-deps installs the packages it is made from, and the build\n"
                     "makes it (target vendril_quality_corpus): skipped\n",
                     problem.c_str());
        return exitSkipped;
    }
    // Loops named in the options win over the quick subset, while `quick` still selects the short
    // grid below. An empty list here means no filtering.
    const auto wanted = ! options.loops.empty() ? options.loops : (options.quick ? quickLoops() : std::vector<std::string> {});
    if (! wanted.empty())
    {
        loops.erase (std::remove_if (loops.begin(), loops.end(),
                                     [&wanted] (const RealLoop& loop) { return std::find (wanted.begin(), wanted.end(), loop.name) == wanted.end(); }),
                     loops.end());
        // Comparing the counts detects a name that matched no loop, provided the names asked for
        // are distinct.
        if (loops.size() != wanted.size())
        {
            std::fprintf (stderr, "the corpus lacks some of the loops asked for\n");
            return 2;
        }
    }
    const auto settings = options.setting ? std::vector<RealSetting> { *options.setting }
                                          : (options.quick ? RealSetting::quickGrid() : RealSetting::grid());

    std::vector<std::string> engines = options.engines;
    // A check concerns one engine, so it replaces the engines listed in the options.
    if (options.checkEngine)
        engines = { *options.checkEngine };
    if (engines.empty())
        for (const auto& name : catalogue.getNames())
            if (! isTestEngine (name))
                engines.push_back (name);
    // The peer is measured only for a check of some other engine, and only if the catalogue can
    // create it. Otherwise `peerRows` stays empty.
    const bool comparePeer = options.checkEngine && *options.checkEngine != timingPeer && catalogue.create (timingPeer) != nullptr;

    const auto started = std::chrono::steady_clock::now();
    std::printf ("quality bench, recorded material: %zu loops, %zu settings, %.0f Hz\n\n", loops.size(), settings.size(), BenchConfig::sampleRate);
    // The loops are moved into the measurement here, so their count has to be printed before this
    // line.
    RealMeasurement measurement (BenchConfig::sampleRate, std::move (loops));
    measurement.setDumpFolder (options.dumpFolder);
    const RealReport report (stdout);
    report.printHeader();
    std::vector<RealRow> rows, peerRows;
    for (const auto& name : engines)
    {
        const auto engineRows = measureEngine (catalogue, name, measurement, settings, report, options.listOnsets);
        rows.insert (rows.end(), engineRows.begin(), engineRows.end());
    }
    if (comparePeer)
        peerRows = measureEngine (catalogue, timingPeer, measurement, settings, report, options.listOnsets);

    auto everything = rows;
    everything.insert (everything.end(), peerRows.begin(), peerRows.end());
    report.printSummary (everything);
    std::printf ("\n");
    report.printLegend();

    int status = EXIT_SUCCESS;
    if (options.checkEngine)
    {
        // The set names a metric once even if several of its verdicts fail, and lists the names in
        // alphabetical order.
        std::set<std::string> failed;
        std::printf ("\n");
        for (const auto& verdict : RealGoals::judge (rows, peerRows))
        {
            std::printf ("%s %-8s %s\n", verdict.passed ? "PASS" : "FAIL", verdict.metric.c_str(), verdict.detail.c_str());
            if (! verdict.passed)
                failed.insert (verdict.metric);
        }
        std::string names;
        for (const auto& metric : failed)
            names += (names.empty() ? "" : ", ") + metric;
        if (failed.empty())
            std::printf ("check passed: %s on recorded material\n", options.checkEngine->c_str());
        else
            std::printf ("check FAILED: %s misses the goals on recorded material on %s\n", options.checkEngine->c_str(), names.c_str());
        status = failed.empty() ? EXIT_SUCCESS : 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    std::printf ("ran in %.1f s\n", elapsed.count());
    return status;
}
} // namespace vendril::quality
