// Listing a render folder: `list` and `dirList` against a raw
// opendir/readdir/stat walk of the same folder, at 10,000 and 100,000 files.
// The last line gives, for each listing, its time over the raw walk's at
// 100,000 files and its growth: time at 100,000 over ten times the time at
// 10,000 (1 for linear cost).

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/FileSystem.h"
#include "tl/TmpDir.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Ten sequences of numbered frames (nine tenths of the files) and
    // unnumbered files (the rest).
    std::unique_ptr<tl::file::TmpDir> makeFolder(int count)
    {
        auto tmp = std::make_unique<tl::file::TmpDir>();
        const std::string root = tl::file::fromFileSystem(tmp->getPath());
        const int frames = count * 9 / 100;
        char name[64];
        for (int i = 0; i < count; ++i)
        {
            if (i < frames * 10)
            {
                std::snprintf(name, sizeof(name), "/shot%02d_comp_v003.%06d.exr", i / frames, i % frames + 1001);
            }
            else
            {
                std::string letters;
                for (int k = i; k > 0; k /= 26)
                {
                    letters += static_cast<char>('a' + k % 26);
                }
                std::snprintf(name, sizeof(name), "/notes_%s.txt", letters.c_str());
            }
            const int fd = ::open((root + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd >= 0)
            {
                (void)::write(fd, "x", 1);
                ::close(fd);
            }
        }
        return tmp;
    }

    void rawWalk(benchmark::State& state, const std::string& root)
    {
        for (auto _ : state)
        {
            uint64_t size = 0;
            if (DIR* dir = ::opendir(root.c_str()))
            {
                while (const struct dirent* entry = ::readdir(dir))
                {
                    const std::string path = root + "/" + entry->d_name;
                    struct stat info;
                    if (::stat(path.c_str(), &info) == 0)
                    {
                        size += static_cast<uint64_t>(info.st_size);
                    }
                }
                ::closedir(dir);
            }
            benchmark::DoNotOptimize(size);
        }
    }

    void list(benchmark::State& state, const std::string& root)
    {
        std::vector<tl::file::FileInfo> out;
        for (auto _ : state)
        {
            tl::file::list(root, out);
            benchmark::DoNotOptimize(out.data());
        }
        state.counters["entries"] = static_cast<double>(out.size());
    }

    void dirList(benchmark::State& state, const std::string& root)
    {
        const tl::file::DirListOptions options;
        size_t entries = 0;
        for (auto _ : state)
        {
            const auto out = tl::file::dirList(tl::file::toFileSystem(root), options);
            entries = out.size();
            benchmark::DoNotOptimize(out.data());
        }
        state.counters["entries"] = static_cast<double>(entries);
    }

    // Keeps the time per iteration of every run, for the closing line.
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const auto& run : runs)
            {
                if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                {
                    times[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
                }
            }
        }

        std::map<std::string, double> times;
    };
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int sizes[] = { 10000, 100000 };
    std::vector<std::unique_ptr<tl::file::TmpDir> > folders;
    for (int size : sizes)
    {
        folders.push_back(makeFolder(size));
        const std::string root = tl::file::fromFileSystem(folders.back()->getPath());
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("raw_walk/" + n).c_str(), rawWalk, root)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("list/" + n).c_str(), list, root)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("dirList/" + n).c_str(), dirList, root)->Unit(benchmark::kMillisecond);
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto& t = reporter.times;
    const auto ratio = [&t](const std::string& a, const std::string& b, double scale)
    {
        return t.count(a) && t.count(b) && t[b] > 0.0 ? t[a] / (scale * t[b]) : 0.0;
    };
    std::printf(
        "list: %.2fx raw walk at 100000, growth %.2f; dirList: %.2fx raw walk at 100000, growth %.2f\n",
        ratio("list/100000", "raw_walk/100000", 1.0),
        ratio("list/100000", "list/10000", 10.0),
        ratio("dirList/100000", "raw_walk/100000", 1.0),
        ratio("dirList/100000", "dirList/10000", 10.0));
    return 0;
}
