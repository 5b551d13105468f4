// The listings find the entry a file joins through an index on the sequence
// key, and gather the frames of a sequence before they make its runs. Here
// they are checked against the plain rule on random folders: try every
// earlier entry in turn, from the first, and fold the file into the first one
// whose sequence takes it; the runs are then those of the sorted frames.

#include "Describe.h"
#include "Fixture.h"

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/Sequence.h"
#include "tl/String.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <random>

using namespace tl::file;

namespace
{
    // A name from disk with a wildcard number takes part in no sequence.
    bool wildcard(const Path& path)
    {
        const std::string number = path.getNumber();
        return number.find_first_of("#%") != std::string::npos;
    }

    // Only a regular file (links followed) is a frame of a sequence.
    bool regularFile(const std::string& path)
    {
        // The error_code form keeps a dangling link or an unreadable status from throwing; either
        // one simply is not a regular file.
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::status(toFileSystem(path), ec));
    }

    // The runs of a sequence's frames in ascending order.
    void sortFrames(Path& path)
    {
        path.setSeq(toFrameSeq(toFrames(path.getSeq())));
    }

    // Stable sorts, so that entries with equal keys have one defined order. With an unknown sort
    // value the entries keep the order in which they were met.
    template <typename Entry, typename Less, typename IsDir>
    void referenceSort(std::vector<Entry>& entries, Less less, bool known, bool reverse, bool directoriesFirst, IsDir isDir)
    {
        if (known)
        {
            // Sorting the reversed view with the same less gives descending order and still keeps
            // ties as they were. Sizes x=1, y=1, z=2 are seen as z, y, x, sorted to y, x, z, and
            // read forward as z, x, y. Sorting and then reversing would give z, y, x.
            if (reverse)
                std::stable_sort(entries.rbegin(), entries.rend(), less);
            else
                std::stable_sort(entries.begin(), entries.end(), less);
        }
        if (directoriesFirst)
        {
            // A second stable pass only moves directories to the front and keeps the order within
            // both groups. As it comes last, a reversed sort does not send the directories to the
            // end.
            std::stable_sort(entries.begin(), entries.end(),
                [&isDir](const Entry& a, const Entry& b) { return isDir(a) && !isDir(b); });
        }
    }

    // The entries, and their paths with the runs of the sorted frames.
    struct ReferenceList
    {
        // Both vectors share one order: entries[i] and paths[i] describe the same entry.
        std::vector<FileInfo> entries;
        std::vector<Path> paths;
    };

    // Quadratic on purpose of being plain: each file asks the earlier entries in turn. The result
    // depends on reading order, since the first file of a sequence founds its entry and later ones
    // merge into it.
    ReferenceList referenceList(const std::string& folder, const ListOptions& options)
    {
        std::vector<FileInfo> out;
        std::vector<bool> frames;
        struct dirent** names = nullptr;
        // alphasort fixes the order in which files are met. On failure scandir returns -1 and
        // names stays null, so the loop is skipped, free() has nothing to do and the list is
        // empty.
        const int count = ::scandir(folder.c_str(), &names, nullptr, alphasort);
        PathOptions pathOptions;
        pathOptions.seqMaxDigits = options.seq ? options.seqMaxDigits : 0;
        for (int n = 0; n < count; ++n)
        {
            // Copied because the record is freed on the next line, ahead of every continue below.
            const std::string name = names[n]->d_name;
            ::free(names[n]);
            if (listFilter(name, options))
                continue;
            const FileInfo info(Path(folder, name, pathOptions));
            const Path& path = info.getPath();
            const bool frame = info.exists() && regularFile(path.get());
            // candidate says whether this file may join an earlier entry; frame says whether a
            // later file may join this one. A regular file without a number is a frame but no
            // candidate.
            bool candidate = frame && options.seq && !path.getNumber().empty() && !wildcard(path);
            // The extension is lowered before the lookup, so .EXR passes for a set holding .exr.
            // The set itself must be in lower case, and an empty set lets every extension through.
            if (candidate && !options.seqExts.empty())
                candidate = options.seqExts.count(tl::string::toLower(path.getExtension())) > 0;
            bool folded = false;
            for (size_t i = 0; candidate && i < out.size(); ++i)
            {
                // Asked of the file itself: merging may rename the entry.
                if (!frames[i] || wildcard(out[i].getPath()))
                    continue;
                // The path alone decides whether the file fits; only then does the FileInfo merge
                // it in. The break keeps a file from being counted in two entries.
                if (out[i].getPath().sequence(path))
                {
                    out[i].sequence(info);
                    folded = true;
                    break;
                }
            }
            if (!folded)
            {
                out.push_back(info);
                // Pushed together with out, so that frames[i] belongs to out[i]. This holds only
                // until the sort below, which moves out alone; frames is not used after that.
                frames.push_back(frame);
            }
        }
        ::free(names);

        const auto isDir = [](const FileInfo& e) { return e.getType() == Type::Directory; };
        const auto less = [&options](const FileInfo& a, const FileInfo& b)
        {
            switch (options.sort)
            {
            case ListSort::Name: return a.getPath().get() < b.getPath().get();
            case ListSort::Extension: return a.getPath().getExtension() < b.getPath().getExtension();
            case ListSort::Size: return a.getSize() < b.getSize();
            case ListSort::Time: return a.getTime() < b.getTime();
            default: return false;
            }
        };
        // The tests draw the sort from 0 to 4, so 4 does come up. It is not known, and the entries
        // then stay in reading order apart from the directories.
        const bool known = static_cast<int>(options.sort) >= 0 && static_cast<int>(options.sort) <= 3;
        referenceSort(out, less, known, options.sortReverse, options.sortDirectoriesFirst, isDir);
        ReferenceList reference{ out, {} };
        for (const auto& info : out)
        {
            reference.paths.push_back(info.getPath());
            // Only the copy gets its runs rebuilt. The FileInfo in entries stays as folding left
            // it and still supplies type, size, time, permissions and padding to expectSame.
            sortFrames(reference.paths.back());
        }
        return reference;
    }

    std::vector<DirEntry> referenceDirList(const std::string& folder, const DirListOptions& options)
    {
        namespace fs = std::filesystem;
        std::vector<DirEntry> out;
        PathOptions pathOptions;
        pathOptions.seqNegative = options.seqNegative;
        pathOptions.seqMaxDigits = options.seqMaxDigits;
        // Unlike scandir with alphasort, directory_iterator promises no order, so entries are
        // folded in whatever order the walk gives them. It leaves out the dot folders itself.
        for (const auto& item : fs::directory_iterator(toFileSystem(folder)))
        {
            const Path path(fromFileSystem(item.path()), pathOptions);
            const std::string name = fromFileSystem(item.path().filename());
            if (!options.hidden && !name.empty() && name[0] == '.')
                continue;
            std::error_code ec;
            // status follows links, so a link to a folder counts as a folder. A dangling link does
            // not, and is dropped below when its size cannot be read.
            const bool isDir = fs::is_directory(fs::status(item.path(), ec));
            // Folders pass whatever their extension. Only the file's side is lowered, so filterExt
            // has to hold lower case.
            if (!isDir && !options.filterExt.empty() &&
                std::find(options.filterExt.begin(), options.filterExt.end(),
                    tl::string::toLower(path.getExtension())) == options.filterExt.end())
                continue;
            // The name filter, in contrast, applies to folders as well. It ignores case: the
            // filter A keeps both a.0001.exr and A.0001.exr.
            if (!options.filter.empty() &&
                !tl::string::contains(name, options.filter, tl::string::Compare::CaseInsensitive))
                continue;
            if (options.filterFiles && !isDir)
                continue;
            // An entry whose size or time cannot be read is left out.
            uint64_t size = 0;
            // A folder is never asked for its size and keeps 0, so folders tie when sorting by
            // size.
            if (!isDir)
            {
                size = fs::file_size(item.path(), ec);
                if (ec)
                    continue;
            }
            const auto time = fs::last_write_time(item.path(), ec);
            if (ec)
                continue;

            bool folded = false;
            // Nothing here asks for a regular file or a number: a non-folder whose size and time
            // could be read is offered to addSeq, which decides.
            if (!isDir && options.seq && path.testExt(options.seqExts) && !wildcard(path))
            {
                for (auto& entry : out)
                {
                    if (entry.isDir || wildcard(entry.path))
                        continue;
                    // addSeq tests and merges in one call, so the size and time must be updated
                    // only when it returns true. Files of 3 and 5 bytes make an entry of 8 bytes
                    // with the later of the two times.
                    if (entry.path.addSeq(path))
                    {
                        entry.size += size;
                        entry.time = std::max(entry.time, time);
                        folded = true;
                        break;
                    }
                }
            }
            if (!folded)
            {
                DirEntry entry;
                entry.path = path;
                entry.isDir = isDir;
                entry.size = size;
                entry.time = time;
                out.push_back(entry);
            }
        }

        const auto isDir = [](const DirEntry& e) { return e.isDir; };
        const auto less = [&options](const DirEntry& a, const DirEntry& b)
        {
            switch (options.sort)
            {
            case DirListSort::Name: return a.path.getFileName(false) < b.path.getFileName(false);
            case DirListSort::Extension: return a.path.getExtension() < b.path.getExtension();
            case DirListSort::Size: return a.size < b.size;
            case DirListSort::Time: return a.time < b.time;
            default: return false;
            }
        };
        const bool known = static_cast<int>(options.sort) >= 0 && static_cast<int>(options.sort) <= 3;
        // Here directories come first whatever the options say, also in a reversed sort.
        referenceSort(out, less, known, options.sortReverse, true, isDir);
        // Done after the sort and in place, as DirEntry gives direct access to its path; no
        // separate list of paths is needed as in ReferenceList.
        for (auto& entry : out)
            sortFrames(entry.path);
        return out;
    }

    Path referenceExpand(const Path& path, const PathOptions& options)
    {
        namespace fs = std::filesystem;
        Path out = path;
        const auto& frames = out.getFrames();
        // Without a wildcard, a path is expanded only if it has a number and does not already span
        // several frames. long.0350.exr has equal min and max and goes on; a path covering frames
        // 1 to 10 comes back unchanged.
        if (!out.hasSeqWildcard() && (out.getNumber().empty() || (frames && frames->min != frames->max)))
            return out;
        // A path without a directory is looked up in the current folder, but the candidates below
        // keep the empty directory, so the result stays as relative as the path given.
        const fs::path folder = path.getDirectory().empty() ?
            fs::current_path() :
            fs::absolute(toFileSystem(path.getDirectory()));
        std::error_code ec;
        if (!fs::exists(fs::status(folder, ec)))
            return out;
        bool found = false;
        // With the error_code, a folder that cannot be opened gives an empty walk instead of an
        // exception.
        for (const auto& item : fs::directory_iterator(folder, ec))
        {
            const Path candidate(
                path.getProtocol() + path.getDirectory() + fromFileSystem(item.path().filename()), options);
            const auto status = fs::status(item.path(), ec);
            if (ec || !fs::is_regular_file(status) || wildcard(candidate))
                continue;
            if (!found)
            {
                // Until the first match, files are held against the path as given, which may be a
                // wildcard. The match then replaces it, so number, padding and options come from a
                // real file, and later files are held against that one.
                if (!out.sequence(candidate))
                    continue;
                out = candidate;
                found = true;
            }
            out.addSeq(candidate);
        }
        // The walk meets frames in no order, so the runs are put right once, after the last file.
        out.normalizeSeq();
        return out;
    }

    // Names from a small alphabet, so that sequences, near misses (padding,
    // case, suffix, sign) and wildcards meet often.
    std::string randomName(std::mt19937& rng)
    {
        // Repeating a choice in the list raises its odds: a. is taken twice as often as b. below.
        const auto pick = [&rng](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
        std::string name = pick({ "", "", ".", "a.", "a.", "a_", "A.", "b.", "shot-", "x", "q?" });
        // One name in eight has no number, one has a wildcard or an odd zero, and the other six
        // have a frame number from -1199 to 1199.
        switch (rng() % 8)
        {
        case 0:
            break;
        case 1:
            name += pick({ "####", "#", "%04d", "%d", "12#", "#3", "-0", "-00", "0", "00" });
            break;
        default:
        {
            int frame = static_cast<int>(rng() % 1200);
            if (rng() % 6 == 0)
                frame = -frame;
            // pick returns a text of one digit, which subtracting '0' turns into its value. Width
            // 4 has three chances in eight, so that many names share a padding and form sequences.
            const int padding = static_cast<int>(pick({ "0", "0", "2", "3", "4", "4", "4", "5" })[0] - '0');
            name += toString(frame, padding);
            // The sign goes in front of the whole name, prefix included: a.5 becomes -a.5. Next to
            // an empty prefix it meets the number itself, and a negative frame then gets two
            // signs.
            if (rng() % 8 == 0)
                name = "-" + name;
            break;
        }
        }
        name += pick({ "", "", "", "_l", "x" });
        name += pick({ ".exr", ".exr", ".exr", ".EXR", ".dpx", "", ".tif" });
        // All the parts can come out empty, and an empty name cannot be created.
        return name.empty() ? "empty" : name;
    }

    void makeFolder(const Folder& folder, std::mt19937& rng, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string name = randomName(rng);
            // symlink_status looks at the link itself, so a dangling link counts as a name already
            // taken; following it would report nothing there. Repeated names are skipped, which
            // makes count an upper bound. The name . can come up too and always exists.
            if (std::filesystem::symlink_status(folder.at(name)).type() != std::filesystem::file_type::not_found)
                continue;
            // Of twenty entries about fifteen are files, three folders, one a link and one a fifo.
            // The link dangles, since no mix of the parts in randomName spells gone.
            const unsigned kind = rng() % 20;
            if (kind < 15)
            {
                const mode_t modes[] = { 0644, 0600, 0400, 0700, 0200, 0500 };
                folder.file(name, rng() % 64, 1000000 + rng() % 5000, modes[rng() % 6]);
            }
            else if (kind < 18)
                folder.folder(name, 1000000 + rng() % 5000);
            else if (kind < 19)
                folder.link(name, folder.at("gone"));
            else
                folder.fifo(name);
        }
    }

    void expectSame(const std::vector<FileInfo>& got, const ReferenceList& reference, const std::string& root)
    {
        const std::vector<FileInfo>& want = reference.entries;
        // Built by hand from the rebuilt paths, because the runs within want are still in the
        // order of folding. The format has to match what names() gives for got.
        std::vector<std::string> wantNames;
        for (size_t i = 0; i < want.size(); ++i)
        {
            const Path& path = reference.paths[i];
            wantNames.push_back(
                relative(path.get(), root) + framesOf(path) + (want[i].getType() == Type::Directory ? "/" : ""));
        }
        // ASSERT ends this function on a mismatch, which keeps the loop below from indexing past
        // the shorter list. The calling test goes on with its next options.
        ASSERT_EQ(names(got, root), wantNames);
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE(got[i].getPath().get());
            EXPECT_EQ(got[i].getPath().getSeq(), reference.paths[i].getSeq());
            EXPECT_EQ(got[i].getPath().getPadding(), want[i].getPath().getPadding());
            EXPECT_EQ(got[i].exists(), want[i].exists());
            EXPECT_EQ(got[i].getType(), want[i].getType());
            EXPECT_EQ(got[i].getSize(), want[i].getSize());
            EXPECT_EQ(got[i].getPermissions(), want[i].getPermissions());
            EXPECT_EQ(got[i].getTime(), want[i].getTime());
        }
    }

    void expectSame(const std::vector<DirEntry>& got, const std::vector<DirEntry>& want, const std::string& root)
    {
        // Here names() can serve both sides, as referenceDirList has already rebuilt the runs
        // inside its entries.
        ASSERT_EQ(names(got, root), names(want, root));
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE(got[i].path.get());
            EXPECT_EQ(got[i], want[i]);
            EXPECT_EQ(got[i].path.getSeq(), want[i].path.getSeq());
            EXPECT_EQ(got[i].path.getPadding(), want[i].path.getPadding());
        }
    }
}

TEST(ListProperty, EqualsTheEntryByEntryRule)
{
    // The fixed seed makes a failing round repeatable. Each draw moves the generator on, so adding
    // or removing one changes all the folders and options after it.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Folder folder;
        makeFolder(folder, rng, 20 + static_cast<int>(rng() % 200));
        // True for rounds 0, 8, 16, 24 and 32.
        if (round % 8 == 0)
        {
            // One long sequence with gaps, whose runs split and close up
            // again as the reading order meets its frames.
            for (int i = 0; i < 400; ++i)
            {
                char name[32];
                // Frame 7 becomes long.0007.exr or long.7.exr, so padded and plain names mix. From
                // 1000 on both formats give the same name, and the check below skips what is
                // already there.
                std::snprintf(name, sizeof(name), rng() % 2 ? "long.%04u.exr" : "long.%u.exr",
                    static_cast<unsigned>(rng() % 1500));
                if (!std::filesystem::exists(folder.at(name)))
                    folder.file(name, rng() % 64, 1000000 + rng() % 5000);
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            ListOptions options;
            options.sort = static_cast<ListSort>(rng() % 5);
            options.sortReverse = rng() % 2;
            options.sortDirectoriesFirst = rng() % 2;
            options.dotDirs = rng() % 2;
            options.hidden = rng() % 2;
            options.seq = rng() % 5 != 0;
            if (rng() % 3 == 0)
                options.seqExts = { ".exr" };
            // Added to whatever the draw before left, so the set can be empty, hold either
            // extension, or hold both.
            if (rng() % 5 == 0)
                options.seqExts.insert(".dpx");
            // The folder's numbers have up to five digits, so a limit of 3 falls among them and 9
            // lies above them.
            options.seqMaxDigits = rng() % 4 == 0 ? 3 : 9;
            SCOPED_TRACE(testing::Message() << "options " << k);

            std::vector<FileInfo> got;
            list(folder.root(), got, options);
            expectSame(got, referenceList(folder.root(), options), folder.root());
        }
    }
}

TEST(DirListProperty, EqualsTheEntryByEntryRule)
{
    std::mt19937 rng(7031);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Folder folder;
        makeFolder(folder, rng, 20 + static_cast<int>(rng() % 200));
        for (int k = 0; k < 4; ++k)
        {
            DirListOptions options;
            options.sort = static_cast<DirListSort>(rng() % 5);
            options.sortReverse = rng() % 2;
            options.hidden = rng() % 2;
            options.seq = rng() % 5 != 0;
            options.seqNegative = rng() % 2;
            options.seqMaxDigits = rng() % 4 == 0 ? 3 : 9;
            if (rng() % 3 == 0)
                options.seqExts = { ".exr" };
            if (rng() % 4 == 0)
                options.filterExt = { ".exr", "" };
            if (rng() % 4 == 0)
                options.filter = rng() % 2 ? "A" : "_l";
            options.filterFiles = rng() % 8 == 0;
            SCOPED_TRACE(testing::Message() << "options " << k);

            expectSame(dirList(toFileSystem(folder.root()), options),
                referenceDirList(folder.root(), options), folder.root());
        }
    }
}

TEST(ExpandSeqProperty, EqualsTheEntryByEntryRule)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Folder folder;
        makeFolder(folder, rng, 50 + static_cast<int>(rng() % 150));
        // One long sequence with gaps, which the walk meets in no order.
        for (int i = 0; i < 400; ++i)
        {
            char name[32];
            // 400 draws from 700 numbers, with repeats skipped, cannot fill the range, so gaps are
            // certain.
            std::snprintf(name, sizeof(name), "long.%04u.exr", static_cast<unsigned>(rng() % 700));
            if (!std::filesystem::exists(folder.at(name)))
                folder.file(name);
        }
        // A start is only a path to parse and need not exist: long.0350.exr may or may not be
        // among the files drawn above.
        std::vector<std::string> starts = { "long.####.exr", "long.0350.exr", "long.%04d.exr", "a.####.exr" };
        for (const auto& item : std::filesystem::directory_iterator(toFileSystem(folder.root())))
        {
            if (rng() % 40 == 0)
                starts.push_back(fromFileSystem(item.path().filename()));
        }
        for (const auto& start : starts)
        {
            for (const PathOptions& options : { PathOptions(), PathOptions{ false, 3 } })
            {
                SCOPED_TRACE(start + (options.seqNegative ? "" : " (options)"));
                // The start is parsed with default options in both turns; only the expansion
                // receives the others. The reference therefore returns the given options when a
                // file matched, and the default ones when none did, which the comparison of
                // getOptions() checks.
                const Path path(folder.at(start));
                const Path got = expandSeq(path, options);
                const Path want = referenceExpand(path, options);
                EXPECT_EQ(got.get(), want.get());
                EXPECT_EQ(got.getSeq(), want.getSeq());
                EXPECT_EQ(got.getPadding(), want.getPadding());
                EXPECT_EQ(got.getFrames(), want.getFrames());
                EXPECT_EQ(got.getOptions(), want.getOptions());
            }
        }
    }
}
