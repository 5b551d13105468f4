// Reading the language from preferences of 1,000 to 100,000 entries in one
// group (settings kept per file), against reading the same file's bytes.
//
// Each measurement alternates the plain read and readPreference on the same
// file, pair after pair, so that both see the same machine; the repetitions
// of all sizes are shuffled together, and each size keeps its best. The closing
// table gives, per size, readPreference's time, its time per entry relative
// to the 1,000-entry file, its ratio to the plain read, and the growth of
// its time per 10x entries (10 when it grows as the file does).
//
//   bench_prefs [benchmark options]

#include "interleaved_runs.h"
#include "qndPrefs.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // A private folder holding a preferences file of the given entries,
    // removed at the end.
    class PrefsFolder
    {
    public:
        explicit PrefsFolder(int entries)
        {
            char name[] = "/tmp/bench_prefs-XXXXXX";
            if (!::mkdtemp(name))
            {
                std::perror("mkdtemp");
                std::exit(1);
            }
            _path = name;
            std::string text =
                "; FLTK preferences file format 1.0\n; vendor: lumbrin\n; application: quindle\n\n[.]\n\n\n"
                "[./files]\n\n";
            char line[256];
            for (int i = 0; i < entries; ++i)
            {
                std::snprintf(line, sizeof line, "/shows/bench/seq%03d/shot%06d/comp_v%03d.exr:frame=%d zoom=1.5\n",
                    i % 97, i, i % 13, 1001 + i % 240);
                text += line;
            }
            text += "\n[./ui]\n\nlanguage_code:de.UTF-8\n";
            const int fd = ::open(file().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            {
                std::perror("write");
                std::exit(1);
            }
            ::close(fd);
            _bytes = text.size();
        }

        ~PrefsFolder()
        {
            std::error_code error;
            std::filesystem::remove_all(_path, error);
        }

        const std::string& path() const { return _path; }
        std::string file() const { return _path + "/quindle.prefs"; }
        size_t bytes() const { return _bytes; }

    private:
        std::string _path;
        size_t _bytes = 0;
    };

    // The baseline: the file's bytes, read as a whole.
    size_t readBytes(const std::string& file)
    {
        std::vector<char> buffer(1 << 16);
        size_t total = 0;
        const int fd = ::open(file.c_str(), O_RDONLY);
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        {
            total += static_cast<size_t>(n);
        }
        ::close(fd);
        return total;
    }

    template <typename F>
    double seconds(const F& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    struct Figures
    {
        double read = 0.0;  // readPreference, seconds per call
        double ratio = 0.0; // over the plain read
    };
    std::map<int, Figures> figures;

    // Pairs of the plain read and readPreference; the time reported is
    // readPreference's.
    void pairs(benchmark::State& state, const PrefsFolder* folder, int entries)
    {
        double raw = 0.0;
        double read = 0.0;
        int64_t n = 0;
        std::string language;
        size_t bytes = 0;
        const auto plain = [&] { bytes = readBytes(folder->file()); };
        const auto prefs = [&] { language = qnd::readPreference(folder->path(), "ui", "language_code", 32); };
        for (auto _ : state)
        {
            double a = 0.0;
            double b = 0.0;
            if (n++ % 2 == 0)
            {
                a = seconds(plain);
                b = seconds(prefs);
            }
            else
            {
                b = seconds(prefs);
                a = seconds(plain);
            }
            raw += a;
            read += b;
            state.SetIterationTime(b);
        }
        if (language != "de.UTF-8" || bytes != folder->bytes())
        {
            state.SkipWithError("the language was not read");
            return;
        }
        // The best of the repetitions.
        const Figures run = { read / static_cast<double>(n), raw > 0.0 ? read / raw : 0.0 };
        if (figures.count(entries) == 0 || run.read < figures[entries].read)
        {
            figures[entries] = run;
        }
        state.counters["raw_ms"] = benchmark::Counter(raw * 1000.0 / static_cast<double>(n));
        state.counters["ratio"] = run.ratio;
    }
}

int main(int argc, char** argv)
{
    if (!bench::initialize_interleaved(argc, argv))
    {
        return 1;
    }
    const std::vector<int> sizes = { 1000, 10000, 100000 };
    std::vector<std::unique_ptr<PrefsFolder> > folders;
    for (int size : sizes)
    {
        folders.push_back(std::make_unique<PrefsFolder>(size));
        benchmark::RegisterBenchmark(("readPreference/" + std::to_string(size)).c_str(), pairs,
            folders.back().get(), size)
            ->UseManualTime()
            ->Iterations(std::max(5, 1000000 / size))
            ->Repetitions(10)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();

    // The closing table: per size, and growth per 10x entries.
    const double maxGrowth = 12.0;
    bool met = true;
    std::printf("\n%-8s %10s %10s %10s %10s\n", "entries", "read ms", "per entry", "vs bytes", "growth");
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const Figures f = figures.count(sizes[i]) ? figures[sizes[i]] : Figures();
        const Figures first = figures.count(sizes[0]) ? figures[sizes[0]] : Figures();
        const double perEntry = first.read > 0.0 ? (f.read / sizes[i]) / (first.read / sizes[0]) : 0.0;
        std::printf("%-8d %10.3f %9.2fx %9.1fx", sizes[i], f.read * 1000.0, perEntry, f.ratio);
        met = met && f.read > 0.0;
        if (i > 0 && figures.count(sizes[i - 1]) && figures[sizes[i - 1]].read > 0.0)
        {
            const double growth = f.read / figures[sizes[i - 1]].read;
            std::printf(" %10.2f", growth);
            met = met && growth <= maxGrowth;
        }
        std::printf("\n");
    }
    std::printf("goal: readPreference's time grows at most %.0fx per 10x entries: %s\n", maxGrowth,
        met ? "met" : "missed");
    return 0;
}
