// Listing a render folder: `list` and `dirList` against a raw
// opendir/readdir/stat walk of the same folder; and `expandSeq` of one frame
// against `list` of the same folder, one where every third frame is missing
// (the frames then make as many runs as a third of the files).
//
// A render folder holds several long sequences with gaps, unnumbered files,
// hidden files and a few subfolders, written in no particular order. Each
// measurement alternates the raw walk and the listing on the same folder,
// pair after pair, so that both see the same machine; its ratio is the
// listing's time over the walk's. The closing table gives the ratio at every
// size and its growth per 10x (the ratio at ten times the size over the
// ratio at the size: 1 when the listing grows as the walk does).
//
//   bench_listing [--large] [benchmark options]
//
// By default: 1,000, 10,000 and 100,000 entries, and 3,000 and 30,000 files
// with gaps. --large adds 1,000,000 entries, one gap-free sequence of 300,000
// frames and 300,000 files with gaps (about three minutes in all, and some
// 1 GB of memory in /dev/shm).

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/FileSystem.h"
#include "tl/Sequence.h"
#include "tl/TmpDir.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    // A fresh folder, on tmpfs when there is one (folders of a million
    // entries), removed with its contents at the end.
    class Folder
    {
    public:
        Folder()
        {
            char name[] = "/dev/shm/bench_listing-XXXXXX";
            if (::mkdtemp(name))
            {
                _path = name;
            }
            else
            {
                _tmp = std::make_unique<tl::file::TmpDir>();
                _path = tl::file::fromFileSystem(_tmp->getPath());
            }
        }
        ~Folder()
        {
            if (!_tmp)
            {
                std::error_code ec;
                std::filesystem::remove_all(_path, ec);
            }
        }
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;

        const std::string& path() const { return _path; }

    private:
        std::unique_ptr<tl::file::TmpDir> _tmp;
        std::string _path;
    };

    // Files get a size without taking memory: tmpfs keeps them sparse.
    void makeFile(const std::string& path, off_t size)
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd >= 0)
        {
            (void)::ftruncate(fd, size);
            ::close(fd);
        }
    }

    void make(const std::string& root, std::vector<std::string> files, const std::vector<std::string>& folders)
    {
        std::mt19937 rng(static_cast<unsigned>(files.size()));
        std::shuffle(files.begin(), files.end(), rng);
        for (size_t i = 0; i < files.size(); ++i)
        {
            makeFile(root + "/" + files[i], static_cast<off_t>(1000 + i % 4096));
        }
        for (const auto& name : folders)
        {
            (void)::mkdir((root + "/" + name).c_str(), 0755);
        }
    }

    // `count` entries: eight sequences (layers of four shots) with about one
    // frame in fifty missing and a dropped block in some, unnumbered files,
    // hidden files and subfolders.
    std::unique_ptr<Folder> renderFolder(int count)
    {
        auto folder = std::make_unique<Folder>();
        std::mt19937 rng(static_cast<unsigned>(count));
        const int folders = std::max(3, count / 500);
        const int hidden = count / 25;
        const int plain = count / 10;
        const int frames = count - folders - hidden - plain;
        const int sequences = 8;
        const int length = frames / sequences;
        const char* layers[] = { "beauty", "depth" };

        std::vector<std::string> files;
        char name[128];
        for (int s = 0; s < sequences; ++s)
        {
            const int start = 1001;
            const int dropped = s % 3 == 0 ? length / 3 : -1;
            int made = 0;
            for (int frame = start; made < length; ++frame)
            {
                const bool inBlock = dropped >= 0 && frame - start >= dropped && frame - start < dropped + length / 20;
                if (inBlock || rng() % 50 == 0)
                {
                    continue;
                }
                std::snprintf(name, sizeof(name), "sh%03d_%s_v003.%04d.exr", 10 * (s / 2 + 1), layers[s % 2], frame);
                files.push_back(name);
                ++made;
            }
        }
        const char* kinds[] = { "notes_%s.txt", "ref_%s.jpg", "comp_%s.nk" };
        for (int i = 0; i < plain; ++i)
        {
            std::string letters;
            for (int k = i; k > 0 || letters.empty(); k /= 26)
            {
                letters += static_cast<char>('a' + k % 26);
            }
            std::snprintf(name, sizeof(name), kinds[i % 3], letters.c_str());
            files.push_back(name);
        }
        for (int i = 0; i < hidden; ++i)
        {
            std::snprintf(name, sizeof(name), ".sh%03d_beauty_v003.%04d.exr.part", 10 * (i % 4 + 1), 1001 + i);
            files.push_back(name);
        }
        std::vector<std::string> subfolders;
        for (int i = 0; i < folders; ++i)
        {
            std::snprintf(name, sizeof(name), "sh%03d_precomp_%d", 10 * (i % 4 + 1), i);
            subfolders.push_back(name);
        }
        make(folder->path(), files, subfolders);
        return folder;
    }

    std::unique_ptr<Folder> oneSequence(int frames)
    {
        auto folder = std::make_unique<Folder>();
        std::vector<std::string> files;
        char name[64];
        for (int frame = 1; frame <= frames; ++frame)
        {
            std::snprintf(name, sizeof(name), "plate.%07d.exr", frame);
            files.push_back(name);
        }
        make(folder->path(), files, {});
        return folder;
    }

    // Frames 0, 1, 3, 4, 6, 7, ...: every third one missing.
    std::unique_ptr<Folder> gapSequence(int files)
    {
        auto folder = std::make_unique<Folder>();
        std::vector<std::string> names;
        char name[64];
        for (int frame = 0; static_cast<int>(names.size()) < files; ++frame)
        {
            if (frame % 3 != 2)
            {
                std::snprintf(name, sizeof(name), "gap.%07d.exr", frame);
                names.push_back(name);
            }
        }
        make(folder->path(), names, {});
        return folder;
    }

    size_t rawWalk(const std::string& root)
    {
        size_t entries = 0;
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
                ++entries;
            }
            ::closedir(dir);
        }
        benchmark::DoNotOptimize(size);
        return entries;
    }

    size_t list(const std::string& root)
    {
        std::vector<tl::file::FileInfo> out;
        tl::file::list(root, out);
        benchmark::DoNotOptimize(out.data());
        return out.size();
    }

    size_t dirList(const std::string& root)
    {
        const auto out = tl::file::dirList(tl::file::toFileSystem(root), tl::file::DirListOptions());
        benchmark::DoNotOptimize(out.data());
        return out.size();
    }

    size_t expandSeq(const std::string& root)
    {
        const tl::file::Path out =
            tl::file::expandSeq(tl::file::Path(root + "/gap.0000004.exr"), tl::file::PathOptions());
        benchmark::DoNotOptimize(out.getSeq().data());
        return out.getSeq().size();
    }

    using Listing = std::function<size_t(const std::string&)>;

    double seconds(const Listing& run, const std::string& root, size_t& entries)
    {
        const auto start = std::chrono::steady_clock::now();
        entries = run(root);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Listing time over baseline time, per measurement name.
    std::map<std::string, double> ratios;

    // Pairs of the baseline (the raw walk, or `list` for expandSeq) and the
    // listing, taking turns at going first. The time reported is the
    // listing's.
    void pairs(
        benchmark::State& state,
        const std::string& name,
        const std::string& root,
        const Listing& baseline,
        const Listing& listing)
    {
        double raw = 0.0;
        double listed = 0.0;
        size_t entries = 0;
        size_t walked = 0;
        int64_t n = 0;
        for (auto _ : state)
        {
            double a = 0.0;
            double b = 0.0;
            if (n++ % 2 == 0)
            {
                a = seconds(baseline, root, walked);
                b = seconds(listing, root, entries);
            }
            else
            {
                b = seconds(listing, root, entries);
                a = seconds(baseline, root, walked);
            }
            raw += a;
            listed += b;
            state.SetIterationTime(b);
        }
        ratios[name] = raw > 0.0 ? listed / raw : 0.0;
        state.counters["walked"] = static_cast<double>(walked);
        state.counters["entries"] = static_cast<double>(entries);
        state.counters["raw_ms"] = benchmark::Counter(raw * 1000.0 / static_cast<double>(n));
        state.counters["ratio"] = ratios[name];
    }

    // Enough pairs to even out the noise; a few at the largest sizes.
    int64_t pairCount(int entries)
    {
        return std::max<int64_t>(3, std::min<int64_t>(200, 2000000 / std::max(entries, 1)));
    }

    void usage(const char* program)
    {
        std::printf(
            "usage: %s [--large] [benchmark options]\n"
            "  Lists render folders of 1,000, 10,000 and 100,000 entries with list and\n"
            "  dirList, each measured in pairs with a raw opendir/readdir/stat walk;\n"
            "  expands one frame of folders of 3,000 and 30,000 files with every third\n"
            "  frame missing, measured in pairs with list of the same folder.\n"
            "  --large  also 1,000,000 entries, one gap-free sequence of 300,000 frames\n"
            "           and 300,000 files with gaps (about three minutes in all, some\n"
            "           1 GB in /dev/shm)\n"
            "  The benchmark library's own options (--benchmark_filter=...) follow.\n",
            program);
    }
}

int main(int argc, char** argv)
{
    bool large = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0 && std::strcmp(argv[i], "--large") == 0)
        {
            large = true;
        }
        else if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0))
        {
            usage(argv[0]);
            return 0;
        }
        else
        {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    std::vector<int> sizes = { 1000, 10000, 100000 };
    if (large)
    {
        sizes.push_back(1000000);
    }
    const std::pair<const char*, Listing> listings[] = { { "list", list }, { "dirList", dirList } };
    std::vector<std::unique_ptr<Folder> > folders;
    const auto add = [&](const std::string& what, std::unique_ptr<Folder> folder, int entries)
    {
        const std::string root = folder->path();
        folders.push_back(std::move(folder));
        for (const auto& listing : listings)
        {
            const std::string name = std::string(listing.first) + "/" + what;
            benchmark::RegisterBenchmark(name.c_str(), pairs, name, root, Listing(rawWalk), listing.second)
                ->UseManualTime()
                ->Iterations(pairCount(entries))
                ->Unit(benchmark::kMillisecond);
        }
    };
    for (int size : sizes)
    {
        add(std::to_string(size), renderFolder(size), size);
    }
    if (large)
    {
        add("seq300000", oneSequence(300000), 300000);
    }
    std::vector<int> gapSizes = { 3000, 30000 };
    if (large)
    {
        gapSizes.push_back(300000);
    }
    for (int size : gapSizes)
    {
        auto folder = gapSequence(size);
        const std::string name = "expandSeq/gaps" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), pairs, name, folder->path(), Listing(list), Listing(expandSeq))
            ->UseManualTime()
            ->Iterations(pairCount(size))
            ->Unit(benchmark::kMillisecond);
        folders.push_back(std::move(folder));
    }
    benchmark::RunSpecifiedBenchmarks();

    // The closing table: ratio to the raw walk, and its growth per 10x.
    const double maxRatio = 2.0;
    const double maxGrowth = 1.2;
    bool met = true;
    std::printf("\n%-10s %10s %10s %10s %10s\n", "entries", "list", "growth", "dirList", "growth");
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        std::printf("%-10d", sizes[i]);
        for (const auto& listing : listings)
        {
            const std::string key = std::string(listing.first) + "/";
            const double ratio = ratios.count(key + std::to_string(sizes[i])) ? ratios[key + std::to_string(sizes[i])] : 0.0;
            std::printf(" %9.2fx", ratio);
            met = met && ratio > 0.0 && ratio <= maxRatio;
            if (i > 0 && ratios.count(key + std::to_string(sizes[i - 1])))
            {
                const double growth = ratio / ratios[key + std::to_string(sizes[i - 1])];
                std::printf(" %10.2f", growth);
                met = met && growth <= maxGrowth;
            }
            else
            {
                std::printf(" %10s", "");
            }
        }
        std::printf("\n");
    }
    if (large)
    {
        std::printf("%-10s %9.2fx %10s %9.2fx\n", "seq300000", ratios["list/seq300000"], "", ratios["dirList/seq300000"]);
        met = met && ratios["list/seq300000"] <= maxRatio && ratios["dirList/seq300000"] <= maxRatio;
    }
    std::printf("goal: at most %.1fx the raw walk, growth per 10x at most %.1f: %s\n",
        maxRatio, maxGrowth, met ? "met" : "missed");

    // expandSeq against list of the same folder of gaps.
    const double maxExpandRatio = 1.5;
    bool expandMet = true;
    std::printf("\n%-10s %10s %10s\n", "files", "expandSeq", "growth");
    for (size_t i = 0; i < gapSizes.size(); ++i)
    {
        const double ratio = ratios["expandSeq/gaps" + std::to_string(gapSizes[i])];
        std::printf("%-10d %9.2fx", gapSizes[i], ratio);
        expandMet = expandMet && ratio > 0.0 && ratio <= maxExpandRatio;
        if (i > 0)
        {
            const double growth = ratio / ratios["expandSeq/gaps" + std::to_string(gapSizes[i - 1])];
            std::printf(" %10.2f", growth);
            expandMet = expandMet && growth <= maxGrowth;
        }
        std::printf("\n");
    }
    std::printf("goal: expandSeq at most %.1fx list, growth per 10x at most %.1f: %s\n",
        maxExpandRatio, maxGrowth, expandMet ? "met" : "missed");
    return 0;
}
