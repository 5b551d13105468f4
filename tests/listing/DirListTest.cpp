/*
 * Checks dirList() on real temporary folders, together with the equality and JSON form of its
 * options and the equality of its entries. A listing case shapes a tree, runs the walk and has
 * names() turn the entries into short texts for comparison with a table: a slash marks a folder
 * and brackets hold the frame runs. The filter cases sort those texts first, while the sequence
 * cases depend on their order. The tests of sizes and times look at the entries themselves.
 */
#include "Describe.h"
#include "Fixture.h"

#include "tl/DirList.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>

using namespace tl::file;

namespace
{
    std::vector<std::string> listNames(const Folder& folder, const DirListOptions& options = DirListOptions())
    {
        return names(dirList(toFileSystem(folder.root()), options), folder.root());
    }

    // The walk yields names in the file system's order: compare as sets
    // where the order is not the point.
    std::vector<std::string> sorted(std::vector<std::string> v)
    {
        // Strings compare by unsigned bytes, so capitals come before small letters and a dot
        // before both; the expected lists in Filters have to be written in that order.
        std::sort(v.begin(), v.end());
        return v;
    }
}

TEST(DirListOptions, Equality)
{
    const DirListOptions defaults;
    // Each case changes one field of a default object, so a field that the comparison forgot would
    // fail under its own name. The flags are flipped rather than set, which makes them differ
    // whatever their default is.
    const std::vector<std::pair<const char*, std::function<void(DirListOptions&)> > > changes = {
        { "sort", [](DirListOptions& o) { o.sort = DirListSort::Size; } },
        { "sortReverse", [](DirListOptions& o) { o.sortReverse = !o.sortReverse; } },
        { "filter", [](DirListOptions& o) { o.filter = "x"; } },
        { "filterFiles", [](DirListOptions& o) { o.filterFiles = !o.filterFiles; } },
        { "filterExt", [](DirListOptions& o) { o.filterExt = { ".exr" }; } },
        { "seq", [](DirListOptions& o) { o.seq = !o.seq; } },
        { "seqExts", [](DirListOptions& o) { o.seqExts = { ".exr" }; } },
        { "seqNegative", [](DirListOptions& o) { o.seqNegative = !o.seqNegative; } },
        { "seqMaxDigits", [](DirListOptions& o) { o.seqMaxDigits = 3; } },
        { "hidden", [](DirListOptions& o) { o.hidden = !o.hidden; } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        DirListOptions other;
        change.second(other);
        EXPECT_FALSE(other == defaults);
        EXPECT_TRUE(other != defaults);
        EXPECT_EQ(other, other);
    }
    // Extensions compare as a list and not as a set: the same two texts in another order make
    // unequal options.
    DirListOptions a;
    DirListOptions b;
    a.filterExt = { ".exr", ".dpx" };
    b.filterExt = { ".dpx", ".exr" };
    EXPECT_NE(a, b);
}

TEST(DirListOptions, Json)
{
    DirListOptions options;
    options.sort = DirListSort::Time;
    options.sortReverse = true;
    options.filter = "shot";
    options.filterFiles = false;
    options.filterExt = { ".exr", ".dpx" };
    options.seq = true;
    options.seqExts = { ".exr" };
    options.seqNegative = false;
    options.seqMaxDigits = 6;
    options.hidden = true;

    nlohmann::json json;
    to_json(json, options);
    // The library keeps object keys sorted, so the text is in alphabetical order whatever order
    // to_json() writes in. The sort key goes out as its label, which keeps the text independent of
    // the enum's numbers.
    EXPECT_EQ(json.dump(),
        "{\"Filter\":\"shot\",\"FilterExt\":[\".exr\",\".dpx\"],\"FilterFiles\":false,\"Hidden\":true,"
        "\"Seq\":true,\"SeqExts\":[\".exr\"],\"SeqMaxDigits\":6,\"SeqNegative\":false,"
        "\"Sort\":\"Time\",\"SortReverse\":true}");
    EXPECT_TRUE(json["SeqMaxDigits"].is_number_unsigned());

    DirListOptions back;
    from_json(json, back);
    EXPECT_EQ(back, options);

    // Keys already on the object stay.
    nlohmann::json extra = { { "Other", 1 } };
    // Ten option keys join the one already there, which makes 11; assigning a fresh object inside
    // to_json() would lose "Other" and leave 10.
    to_json(extra, options);
    EXPECT_EQ(extra["Other"], 1);
    EXPECT_EQ(extra.size(), 11u);
}

TEST(DirListOptions, JsonReading)
{
    nlohmann::json json;
    to_json(json, DirListOptions());

    struct Case
    {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        DirListSort sort;
    };
    const Case cases[] = {
        { "label case is ignored", [](nlohmann::json& j) { j["Sort"] = "size"; }, DirListSort::Size },
        { "an unknown label keeps the key", [](nlohmann::json& j) { j["Sort"] = "Sized"; }, DirListSort::Extension },
        { "an empty label keeps the key", [](nlohmann::json& j) { j["Sort"] = ""; }, DirListSort::Extension },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        nlohmann::json j = json;
        c.edit(j);
        DirListOptions out;
        // Starts from a key that none of the edits names, so that a kept key shows: "Sized" has to
        // leave Extension in place.
        out.sort = DirListSort::Extension;
        from_json(j, out);
        EXPECT_EQ(out.sort, c.sort);
    }

    // A missing key fails after the keys before it were read.
    nlohmann::json noHidden = json;
    noHidden["Filter"] = "abc";
    noHidden["SeqMaxDigits"] = 4;
    noHidden.erase("Hidden");
    DirListOptions partial;
    partial.hidden = true;
    // There is no rollback: the filter and the limit already hold their new values when the
    // missing key throws, so a caller that needs all or nothing has to read into a spare object.
    EXPECT_THROW(from_json(noHidden, partial), nlohmann::json::out_of_range);
    EXPECT_EQ(partial.filter, "abc");
    EXPECT_EQ(partial.seqMaxDigits, 4u);
    EXPECT_TRUE(partial.hidden);

    const std::pair<const char*, nlohmann::json> wrongTypes[] = {
        { "Sort", 2 },
        { "SortReverse", "yes" },
        { "Filter", 1 },
        { "FilterExt", "exr" },
        { "SeqMaxDigits", "9" },
    };
    for (const auto& wrong : wrongTypes)
    {
        SCOPED_TRACE(wrong.first);
        nlohmann::json j = json;
        j[wrong.first] = wrong.second;
        DirListOptions out;
        EXPECT_THROW(from_json(j, out), nlohmann::json::type_error);
    }
    DirListOptions out;
    EXPECT_THROW(from_json(nlohmann::json::array(), out), nlohmann::json::exception);

    // A floating digit limit is converted when the size can hold it, and is
    // the library's overflow error otherwise (never a cast out of range).
    const std::pair<double, bool> limits[] = {
        { 4.0, true }, { 4.9, true }, { -0.5, true },
        { -1.0, false }, { 1e300, false }, { 18446744073709551616.0, false },
    };
    // The fraction is cut off before the range matters: 4.9 gives 4 and -0.5 gives 0, while -1.0
    // is below the range and 18446744073709551616.0, which is 2 to the 64th, is one above the
    // largest 64-bit size.
    for (const auto& limit : limits)
    {
        SCOPED_TRACE(limit.first);
        nlohmann::json j = json;
        j["SeqMaxDigits"] = limit.first;
        DirListOptions read;
        if (limit.second)
        {
            from_json(j, read);
            EXPECT_EQ(read.seqMaxDigits, static_cast<size_t>(limit.first));
        }
        else
        {
            EXPECT_THROW(from_json(j, read), nlohmann::json::out_of_range);
        }
    }
}

TEST(DirEntry, Equality)
{
    DirEntry a;
    a.path = Path("/a/b.0001.exr");
    // Runs 1-3 and 7-9 span frames 1 to 9, the same as the single run given to b, so the two are
    // equal although frames 4 to 6 are absent from one.
    a.path.setSeq({ FrameSeq(1, 3), FrameSeq(7, 9) });
    a.size = 5;
    DirEntry b = a;
    b.path.setSeq({ FrameSeq(1, 9) });
    EXPECT_EQ(a, b) << "same text and frame range, other runs";

    // The range of a is 1-9, so widening it to 1-10 or dropping it counts. So does one nanosecond
    // of time, which a comparison in whole seconds would miss.
    const std::vector<std::pair<const char*, std::function<void(DirEntry&)> > > changes = {
        { "text", [](DirEntry& e) { e.path = Path("/a/c.0001.exr"); } },
        { "range", [](DirEntry& e) { e.path.setFrames(tl::math::Range<int64_t>(1, 10)); } },
        { "no range", [](DirEntry& e) { e.path.setSeq({}); } },
        { "isDir", [](DirEntry& e) { e.isDir = true; } },
        { "size", [](DirEntry& e) { e.size = 6; } },
        { "time", [](DirEntry& e) { e.time += std::chrono::nanoseconds(1); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        DirEntry c = a;
        change.second(c);
        EXPECT_NE(a, c);
        EXPECT_FALSE(a == c);
    }
}

TEST(DirList, NothingToList)
{
    Folder folder;
    folder.file("file.txt");
    folder.folder("empty");
    // An empty folder, a missing one and a plain file all give an empty list without an exception,
    // so a caller cannot tell them apart from the result.
    for (const std::string& path : { folder.at("empty"), folder.at("missing"), folder.at("file.txt") })
    {
        SCOPED_TRACE(path);
        EXPECT_TRUE(dirList(toFileSystem(path), DirListOptions()).empty());
    }
}

TEST(DirList, Filters)
{
    Folder folder;
    folder.file(".profile");
    folder.file("a.txt");
    folder.file("A.EXR");
    folder.file("b.exr");
    folder.file("c.tif");
    folder.file("README");
    folder.file("shot_010.exr");
    folder.folder("Shots");
    folder.folder("dir.tif");
    folder.folder(".git");

    struct Case
    {
        const char* what;
        std::function<void(DirListOptions&)> options;
        std::vector<std::string> names;
    };
    // The file's extension is lowered before the comparison and the option's is not: { ".exr" }
    // admits A.EXR, while { ".EXR" } admits no file at all. Folders pass the extension filter and
    // filterFiles, but the text filter applies to them: "tif" keeps dir.tif and drops Shots. The
    // 10 in brackets is the number in shot_010.exr, read as a frame.
    const Case cases[] = {
        { "hidden names left out", nullptr,
          { "A.EXR", "README", "Shots/", "a.txt", "b.exr", "c.tif", "dir.tif/", "shot_010.exr[10]" } },
        { "hidden names listed", [](DirListOptions& o) { o.hidden = true; },
          { ".git/", ".profile", "A.EXR", "README", "Shots/", "a.txt", "b.exr", "c.tif", "dir.tif/",
            "shot_010.exr[10]" } },
        { "extensions filter files only", [](DirListOptions& o) { o.filterExt = { ".exr" }; },
          { "A.EXR", "Shots/", "b.exr", "dir.tif/", "shot_010.exr[10]" } },
        { "filter extensions are not lowered", [](DirListOptions& o) { o.filterExt = { ".EXR" }; },
          { "Shots/", "dir.tif/" } },
        { "an empty extension admits files without one", [](DirListOptions& o) { o.filterExt = { "" }; },
          { "README", "Shots/", "dir.tif/" } },
        { "text filter ignores case, folders too", [](DirListOptions& o) { o.filter = "SHOT"; },
          { "Shots/", "shot_010.exr[10]" } },
        { "files left out", [](DirListOptions& o) { o.filterFiles = true; o.filterExt = { ".exr" }; },
          { "Shots/", "dir.tif/" } },
        { "files left out, text filter still applies",
          [](DirListOptions& o) { o.filterFiles = true; o.filter = "tif"; },
          { "dir.tif/" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DirListOptions options;
        options.sort = static_cast<DirListSort>(9);
        if (c.options)
        {
            c.options(options);
        }
        EXPECT_EQ(sorted(listNames(folder, options)), c.names);
    }
}

TEST(DirList, Sequences)
{
    // Entries come in name order with folders first, which is why s.0004.exr stands before the
    // files 2-3. In v.12#.exr the 12 is still read as a number, but it does not group with 13.
    // With negative numbers on, -1 and 1 make one entry, written -1-1:2 for steps of 2; with them
    // off the minus belongs to the name and both files hold frame 1. Four digits over a limit of 3
    // are no number, hence no brackets.
    const std::vector<FolderCase<DirListOptions> > cases = {
        { "members make one entry",
          { "a.0001.exr", "a.0002.exr", "a.0003.exr" }, {}, nullptr,
          { "a.0001.exr[1-3]" } },
        { "without grouping each file is an entry",
          { "a.0001.exr", "a.0002.exr", "a.0003.exr" }, {}, [](DirListOptions& o) { o.seq = false; },
          { "a.0001.exr[1]", "a.0002.exr[2]", "a.0003.exr[3]" } },
        { "only the extensions of the set group",
          { "d.0001.dpx", "d.0002.dpx", "e.0001.EXR", "e.0002.EXR" }, {},
          [](DirListOptions& o) { o.seqExts = { ".exr" }; },
          { "d.0001.dpx[1]", "d.0002.dpx[2]", "e.0001.EXR[1-2]" } },
        { "folders neither join nor take files",
          { "s.0002.exr", "s.0003.exr" }, { "s.0001.exr", "s.0004.exr" }, nullptr,
          { "s.0001.exr[1]/", "s.0004.exr[4]/", "s.0002.exr[2-3]" } },
        { "names with wildcards are ordinary files",
          { "####.exr", "%04d.exr", "0001.exr", "0002.exr", "v.12#.exr", "v.13#.exr" }, {}, nullptr,
          { "####.exr", "%04d.exr", "0001.exr[1-2]", "v.12#.exr[12]", "v.13#.exr[13]" } },
        { "negative numbers follow the option",
          { "n_-0001.exr", "n_0001.exr" }, {}, [](DirListOptions& o) { o.seqNegative = false; },
          { "n_-0001.exr[1]", "n_0001.exr[1]" } },
        { "negative numbers on",
          { "n_-0001.exr", "n_0001.exr" }, {}, nullptr,
          { "n_-0001.exr[-1-1:2]" } },
        { "the digit limit follows the option",
          { "m.0001.exr", "m.0002.exr" }, {}, [](DirListOptions& o) { o.seqMaxDigits = 3; },
          { "m.0001.exr", "m.0002.exr" } },
    };
    expectListed(cases, listNames);
}

TEST(DirList, SequenceSizeAndTime)
{
    Folder folder;
    // The newest time sits on the middle member, so taking the time of the first or the last one
    // would fail; the sizes add up to 10 + 20 + 30 = 60.
    folder.file("a.0001.exr", 10, 1000);
    folder.file("a.0002.exr", 20, 3000);
    folder.file("a.0003.exr", 30, 2000);
    const auto out = dirList(toFileSystem(folder.root()), DirListOptions());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path.get(), folder.at("a.0001.exr"));
    ASSERT_TRUE(out[0].path.getFrames());
    EXPECT_EQ(out[0].path.getFrames()->min, 1);
    EXPECT_EQ(out[0].path.getFrames()->max, 3);
    EXPECT_EQ(out[0].size, 60u);
    EXPECT_EQ(out[0].time, std::filesystem::last_write_time(folder.at("a.0002.exr")));
}

TEST(DirList, SizesAndTimesAreTheFileSystemsOwn)
{
    Folder folder;
    folder.file("f.txt", 123);
    folder.folder("d");
    // The link is listed as what it points to: the standard calls below follow links, so the entry
    // has to show 123 bytes and the target's time.
    folder.link("l", folder.at("f.txt"));
    // A time with nanoseconds and one before the epoch.
    struct timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.at("f.txt").c_str(), times, 0), 0);
    folder.file("old.txt", 1, -86400);

    DirListOptions options;
    options.seq = false;
    for (const auto& entry : dirList(toFileSystem(folder.root()), options))
    {
        SCOPED_TRACE(entry.path.get());
        const auto path = toFileSystem(entry.path.get());
        EXPECT_EQ(entry.isDir, std::filesystem::is_directory(path));
        // A folder counts as 0 bytes whatever the file system says, and file_size() is not asked
        // about one, since it has no portable answer for a folder.
        EXPECT_EQ(entry.size, entry.isDir ? 0u : std::filesystem::file_size(path));
        EXPECT_EQ(entry.time, std::filesystem::last_write_time(path));
    }
}

namespace
{
    // A folder on tmpfs, which keeps any time it is given (disk file
    // systems clamp theirs).
    class MemoryFolder
    {
    public:
        MemoryFolder()
        {
            // mkdtemp() writes the final name over the six X's, so this has to be a writable
            // array. On failure the root stays empty, which is how the test knows to skip.
            char name[] = "/dev/shm/dirlist-XXXXXX";
            if (::mkdtemp(name))
            {
                _root = name;
            }
        }
        ~MemoryFolder()
        {
            if (!_root.empty())
            {
                std::error_code ec;
                std::filesystem::remove_all(_root, ec);
            }
        }
        MemoryFolder(const MemoryFolder&) = delete;
        MemoryFolder& operator=(const MemoryFolder&) = delete;

        const std::string& root() const { return _root; }

        //! A file modified at the given seconds and nanoseconds (any
        //! nanoseconds: they are carried into the seconds). False, and no
        //! file, when the file system did not keep that time.
        bool file(const std::string& name, int64_t seconds, int64_t nanos = 0) const
        {
            // Division rounds toward zero, so a negative rest is possible and is turned into a
            // borrow: 10 seconds and -1 nanoseconds become 9 seconds and 999999999 nanoseconds.
            // The system call takes 0 to 999999999 here.
            seconds += nanos / 1000000000;
            nanos %= 1000000000;
            if (nanos < 0)
            {
                nanos += 1000000000;
                --seconds;
            }
            const std::string path = _root + "/" + name;
            // The temporary stream closes at the end of this statement. A write still pending
            // after utimensat() would set the modification time to now.
            std::ofstream(path).put('x');
            struct timespec times[2];
            times[0].tv_sec = static_cast<time_t>(seconds);
            times[0].tv_nsec = static_cast<long>(nanos);
            times[1] = times[0];
            struct stat info;
            // A file system may accept a time and store another, so success alone is not enough
            // and the time is read back.
            const bool kept = ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 &&
                ::stat(path.c_str(), &info) == 0 &&
                info.st_mtim.tv_sec == times[1].tv_sec &&
                info.st_mtim.tv_nsec == times[1].tv_nsec;
            if (!kept)
            {
                ::unlink(path.c_str());
            }
            return kept;
        }

    private:
        std::string _root;
    };
}

TEST(DirList, TimesBeyondTheNanosecondRange)
{
    using FileTime = std::filesystem::file_time_type;
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    MemoryFolder folder;
    if (folder.root().empty())
    {
        GTEST_SKIP() << "no folder in /dev/shm";
    }
    // Two anchors that the library converts itself, near either end of the
    // clock's range; the limits are found from them.
    const int64_t y1900 = -2208988800;
    const int64_t y2200 = 7258118400;
    if (!folder.file("y1900", y1900) || !folder.file("y2200", y2200))
    {
        GTEST_SKIP() << "the file system keeps no such times";
    }
    FileTime t1900;
    FileTime t2200;
    try
    {
        t1900 = std::filesystem::last_write_time(folder.root() + "/y1900");
        t2200 = std::filesystem::last_write_time(folder.root() + "/y2200");
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        GTEST_SKIP() << "the library reads no such times: " << e.what();
    }
    // Both distances are handed to file() as nanoseconds further down, so the test counts on a
    // clock that ticks in nanoseconds. Measuring from the nearer anchor keeps each distance within
    // 64 bits.
    const int64_t toMax = (FileTime::max() - t2200).count();
    const int64_t toMin = (t1900 - FileTime::min()).count();

    struct Case
    {
        const char* name;
        int64_t seconds;
        int64_t nanos;
        FileTime want;
    };
    // Times up to the limits have to be exact and those beyond are held at the limit: toMax lands
    // on the last tick, and toMax + 1 stays there. Year 3000 in nanoseconds is about 3.25e19, more
    // than the 9.22e18 of a signed 64-bit number, so a plain multiplication would overflow. y1890
    // lies inside the range, 315532800 seconds before y1900 plus 5 nanoseconds.
    const Case cases[] = {
        { "y2200", y2200, 0, t2200 },
        { "y2300", 10413792000, 123, t2200 + seconds(10413792000 - y2200) + nanoseconds(123) },
        { "last-but-one", y2200, toMax - 1, FileTime::max() - nanoseconds(1) },
        { "last", y2200, toMax, FileTime::max() },
        { "past-last", y2200, toMax + 1, FileTime::max() },
        { "y3000", 32503680000, 0, FileTime::max() },
        { "latest", std::numeric_limits<time_t>::max(), 999999999, FileTime::max() },
        { "y1900", y1900, 0, t1900 },
        { "y1890", -2524521600, 5, t1900 - seconds(y1900 + 2524521600) + nanoseconds(5) },
        { "first-but-one", y1900, 1 - toMin, FileTime::min() + nanoseconds(1) },
        { "first", y1900, -toMin, FileTime::min() },
        { "before-first", y1900, -toMin - 1, FileTime::min() },
        { "y1600", -11676096000, 0, FileTime::min() },
        { "earliest", std::numeric_limits<time_t>::min(), 0, FileTime::min() },
    };
    std::map<std::string, FileTime> want;
    for (const auto& c : cases)
    {
        // A time that the file system altered is left out of both the folder and the map, so the
        // two still match in number.
        if (folder.file(c.name, c.seconds, c.nanos))
        {
            want[c.name] = c.want;
        }
    }

    DirListOptions options;
    options.sort = DirListSort::Time;
    options.seq = false;
    const auto out = dirList(toFileSystem(folder.root()), options);
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        const std::string name = relative(out[i].path.get(), folder.root());
        SCOPED_TRACE(name);
        ASSERT_EQ(want.count(name), 1u);
        EXPECT_EQ(out[i].time.time_since_epoch().count(), want[name].time_since_epoch().count());
        if (i > 0)
        {
            // Equal neighbours are allowed, because several files share the time at either limit.
            EXPECT_LE(out[i - 1].time, out[i].time);
        }
    }
}

TEST(DirList, UnreadableEntriesAreLeftOut)
{
    Folder folder;
    folder.file("a.0001.exr", 1);
    folder.link("a.0002.exr", folder.at("gone"));
    folder.file("a.0003.exr", 3);
    folder.link("dangling", folder.at("gone"));
    folder.fifo("pipe");
    folder.fifo("a.0004.exr");
    folder.file("z.txt", 5);
    folder.folder("sub");
    folder.link("loop", folder.at("loop"));

    DirListOptions options;
    options.sort = DirListSort::Size;
    const auto out = dirList(toFileSystem(folder.root()), options);
    // The dangling a.0002.exr and the pipe a.0004.exr are missing from the sequence, which leaves
    // frames 1 and 3, written 1-3:2, and 1 + 3 = 4 bytes. That puts it before z.txt with 5. The
    // link to itself cannot be resolved and is dropped too.
    EXPECT_EQ(names(out, folder.root()), (std::vector<std::string>{ "sub/", "a.0001.exr[1-3:2]", "z.txt" }));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].size, 4u);
}

TEST(DirList, Sorting)
{
    Folder folder;
    folder.file("B.txt", 30, 400);
    folder.file("a.txt", 10, 100);
    folder.file("img10.exr", 40, 300);
    folder.file("img9.exr", 20, 200);
    folder.file("README", 50, 50);
    folder.folder("m", 900);
    folder.folder("Z", 10);

    struct Case
    {
        DirListSort sort;
        bool reverse;
        std::vector<std::string> names;
    };
    // Folders lead in both directions, and reversing turns each group around by itself. Names
    // compare by bytes: README comes before a.txt, and img10 before img9 because the character 1
    // is less than 9.
    const Case cases[] = {
        { DirListSort::Name, false, { "Z/", "m/", "B.txt", "README", "a.txt", "img10.exr", "img9.exr" } },
        { DirListSort::Name, true, { "m/", "Z/", "img9.exr", "img10.exr", "a.txt", "README", "B.txt" } },
        { DirListSort::Size, false, { "?/", "?/", "a.txt", "img9.exr", "B.txt", "img10.exr", "README" } },
        { DirListSort::Size, true, { "?/", "?/", "README", "img10.exr", "B.txt", "img9.exr", "a.txt" } },
        { DirListSort::Time, false, { "Z/", "m/", "README", "a.txt", "img9.exr", "img10.exr", "B.txt" } },
        { DirListSort::Time, true, { "m/", "Z/", "B.txt", "img10.exr", "img9.exr", "a.txt", "README" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << getLabel(c.sort) << " reverse " << c.reverse);
        DirListOptions options;
        // With a limit of 0 digits no number is read, so img9.exr and img10.exr stay two entries
        // without brackets.
        options.seqMaxDigits = 0;
        options.sort = c.sort;
        options.sortReverse = c.reverse;
        std::vector<std::string> got = listNames(folder, options);
        // Folders all have size 0: their order among themselves is open.
        for (auto& name : got)
        {
            if (c.sort == DirListSort::Size && name.back() == '/')
            {
                name = "?/";
            }
        }
        EXPECT_EQ(got, c.names);
    }

    DirListOptions options;
    options.sort = DirListSort::Extension;
    options.seqMaxDigits = 0;
    const std::vector<std::string> got = listNames(folder, options);
    // Guards the indexing below. No extension sorts before .exr and .exr before .txt, but the
    // order of entries that share one is open, so each group is compared as a set.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(sorted({ got[0], got[1] }), (std::vector<std::string>{ "Z/", "m/" }));
    EXPECT_EQ(got[2], "README");
    EXPECT_EQ(sorted({ got[3], got[4] }), (std::vector<std::string>{ "img10.exr", "img9.exr" }));
    EXPECT_EQ(sorted({ got[5], got[6] }), (std::vector<std::string>{ "B.txt", "a.txt" }));
}
