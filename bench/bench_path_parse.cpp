// Parsing is on the hot path of every listing: compare our full parse (with
// sequence detection) against decomposing the same texts with
// std::filesystem::path (file name, stem, extension).

#include "tl/Path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    // The closing ratio line prints this as its text count, so it has to stay the real length of
    // the list.
    const size_t textCount = 10000;

    // A deterministic mix of what listings and command lines hand us.
    const std::vector<std::string>& getTexts()
    {
        // Built once, on the first call, and shared: both benchmarks measure the same texts, and
        // the library's repeated calls of a benchmark function do not rebuild them.
        static const std::vector<std::string> texts = []
        {
            // The fixed seed makes every run with the same standard library draw the same texts.
            std::mt19937 rng(1);
            std::uniform_int_distribution<int> frame(1, 2400);
            std::uniform_int_distribution<int> shot(10, 990);
            std::uniform_int_distribution<int> kind(0, 9);
            char buffer[256];
            std::vector<std::string> out;
            out.reserve(textCount);
            while (out.size() < textCount)
            {
                // Both numbers are drawn for every text, even where a form uses just one; an added
                // or reordered draw would change the texts that follow.
                const int f = frame(rng);
                const int s = shot(rng);
                // Ten equally likely kinds: three share the first form, so it makes up about 30%
                // of the list, and 9 falls to the default.
                switch (kind(rng))
                {
                case 0:
                case 1:
                case 2:
                    // With s = 123 and f = 45 the folder is seq012 and the name
                    // sh0123_comp_v012.0045.exr: several digit groups, of which the last is the
                    // frame.
                    std::snprintf(buffer, sizeof(buffer),
                        "/mnt/shows/abc/seq%03d/sh%04d/comp/v012/exr/sh%04d_comp_v012.%04d.exr", s / 10, s, s, f);
                    break;
                case 3:
                    std::snprintf(buffer, sizeof(buffer),
                        "/Volumes/RAID/plates/sh%04d_bg_l.%06d_l.dpx", s, f);
                    break;
                case 4:
                    std::snprintf(buffer, sizeof(buffer), "/render/sh%04d/beauty.####.exr", s);
                    break;
                case 5:
                    // The doubled percent sign leaves a literal %04d in the text, so 123 gives
                    // renders/sh0123_key.%04d.tif.
                    std::snprintf(buffer, sizeof(buffer), "renders/sh%04d_key.%%04d.tif", s);
                    break;
                case 6:
                    std::snprintf(buffer, sizeof(buffer),
                        "https://media.example.com/review/sh%04d/clip_v3.%04d.jpg?token=a8f3c2&frame=%d", s, f, f);
                    break;
                case 7:
                    // Under POSIX a backslash does not separate folders, so std::filesystem takes
                    // this whole text as one file name.
                    std::snprintf(buffer, sizeof(buffer),
                        "C:\\Users\\ann\\Documents\\plates\\plate_sh%04d_-%04d.exr", s, f);
                    break;
                case 8:
                    std::snprintf(buffer, sizeof(buffer),
                        "file:///home/ann/projects/sh%04d/edit_v%d.mov", s, f % 9);
                    break;
                default:
                    std::snprintf(buffer, sizeof(buffer), "\\\\server\\share\\sh%04d\\notes.txt", s);
                    break;
                }
                out.emplace_back(buffer);
            }
            return out;
        }();
        return texts;
    }

    void BM_PathParse(benchmark::State& state)
    {
        const auto& texts = getTexts();
        for (auto _ : state)
        {
            for (const auto& text : texts)
            {
                const tl::file::Path path(text);
                // Handing the results to DoNotOptimize keeps the compiler from dropping a parse
                // whose outcome is otherwise unused.
                benchmark::DoNotOptimize(path.getSeq().data());
                benchmark::DoNotOptimize(path.getPadding());
            }
        }
        // One iteration covers the whole list, so items per second counts texts while the reported
        // time is for all of them.
        state.SetItemsProcessed(state.iterations() * texts.size());
    }
    BENCHMARK(BM_PathParse);

    void BM_FilesystemDecompose(benchmark::State& state)
    {
        const auto& texts = getTexts();
        for (auto _ : state)
        {
            for (const auto& text : texts)
            {
                const std::filesystem::path path(text);
                // Each of these three calls returns a new path object, and that cost is part of
                // the baseline.
                const auto fileName = path.filename();
                const auto stem = path.stem();
                const auto extension = path.extension();
                benchmark::DoNotOptimize(fileName.native().data());
                benchmark::DoNotOptimize(stem.native().data());
                benchmark::DoNotOptimize(extension.native().data());
            }
        }
        state.SetItemsProcessed(state.iterations() * texts.size());
    }
    BENCHMARK(BM_FilesystemDecompose);

    // Keeps the time of each run so the ratio can be printed at the end.
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        RatioReporter() :
            ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
        {}

        void ReportRuns(const std::vector<Run>& runs) override
        {
            // Aggregates such as mean and median are left out. A repetition under the same name
            // overwrites the one before, so the last one counts.
            for (const auto& run : runs)
                if (Run::RT_Iteration == run.run_type && !run.error_occurred)
                    _times[run.benchmark_name()] = run.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns(runs);
        }

        void printRatio() const
        {
            // These keys must match the registered function names; after a rename, or with a
            // filter that skips one, the result is n/a.
            const auto parse = _times.find("BM_PathParse");
            const auto baseline = _times.find("BM_FilesystemDecompose");
            if (parse == _times.end() || baseline == _times.end() || baseline->second <= 0.0)
            {
                std::printf("ratio Path/filesystem: n/a (both benchmarks must run)\n");
                return;
            }
            // Both times cover the same list, so they divide directly: 3 ms against 12 ms prints
            // 0.250.
            std::printf("ratio Path/filesystem: %.3f (lower is faster; %zu texts)\n",
                parse->second / baseline->second, textCount);
        }

    private:
        std::map<std::string, double> _times;
    };
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows, so anything left over is a mistake and
    // ends the program before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    reporter.printRatio();
    return 0;
}
