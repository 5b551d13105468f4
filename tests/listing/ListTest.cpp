/*
 * Checks list() and its parts on real temporary trees: the reading of a single entry, the name
 * filter, the folding of numbered files into sequences, and the sort. A tree is shaped first,
 * list() fills a vector, and names() turns it into texts for a table. The order in which names are
 * read matters before any sorting, because the file read first heads a sequence and its padding
 * decides what may join. That order follows the locale, so the last tests change the global locale
 * and the environment, both shared by the whole process, and put them back.
 */
#include "Describe.h"
#include "Fixture.h"

#include "tl/FileInfo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace tl::file;

namespace
{
    std::vector<std::string> listNames(const Folder& folder, const ListOptions& options = ListOptions())
    {
        std::vector<FileInfo> out;
        list(folder.root(), out, options);
        return names(out, folder.root());
    }

    // These are not the bits of chmod(): 0600 reads as 3 and 0500 as 5, which makes Read 1, Write
    // 2 and Exec 4.
    const int Read = static_cast<int>(Permissions::Read);
    const int Write = static_cast<int>(Permissions::Write);
    const int Exec = static_cast<int>(Permissions::Exec);
}

TEST(FileInfo, DefaultHoldsNothing)
{
    const FileInfo info;
    EXPECT_EQ(info.getPath().get(), "");
    EXPECT_EQ(info.getPath().getOptions(), PathOptions());
    EXPECT_FALSE(info.exists());
    // A default object looks like an empty file, so the type and the size mean something only
    // after exists() has been asked.
    EXPECT_EQ(info.getType(), Type::File);
    EXPECT_EQ(info.getSize(), 0u);
    EXPECT_EQ(info.getPermissions(), 0);
    EXPECT_EQ(info.getTime(), 0);
}

TEST(FileInfo, ReadsTheFileSystem)
{
    Folder folder;
    folder.file("rw.txt", 12, 1234567890, 0640);
    folder.file("rx.txt", 3, 1000, 0500);
    folder.file("w.txt", 0, 2000, 0200);
    folder.folder("dir", 3000);
    folder.link("to-dir", folder.at("dir"));
    folder.link("to-rw", folder.at("rw.txt"));
    folder.link("dangling", folder.at("missing"));
    folder.fifo("pipe");

    struct Case
    {
        std::string name;
        bool exists;
        Type type;
        uint64_t size;
        int permissions;
        time_t time;
    };
    // Links are followed, so to-rw shows the size, rights and time of rw.txt. A link to nothing is
    // the same as a missing name: it does not exist and the other values are zero. A pipe exists
    // and counts as a file. The -1 marks a time that is not compared, as fifo() sets none.
    const Case cases[] = {
        { "rw.txt", true, Type::File, 12, Read | Write, 1234567890 },
        { "rx.txt", true, Type::File, 3, Read | Exec, 1000 },
        { "w.txt", true, Type::File, 0, Write, 2000 },
        { "dir", true, Type::Directory, 0, Read | Write | Exec, 3000 },
        { "to-dir", true, Type::Directory, 0, Read | Write | Exec, 3000 },
        { "to-rw", true, Type::File, 12, Read | Write, 1234567890 },
        { "dangling", false, Type::File, 0, 0, 0 },
        { "missing", false, Type::File, 0, 0, 0 },
        { "pipe", true, Type::File, 0, Read | Write, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FileInfo info(Path(folder.root(), c.name));
        EXPECT_EQ(info.getPath().get(), folder.at(c.name));
        EXPECT_EQ(info.exists(), c.exists);
        EXPECT_EQ(info.getType(), c.type);
        if (c.type == Type::File)
        {
            EXPECT_EQ(info.getSize(), c.size);
        }
        EXPECT_EQ(info.getPermissions(), c.permissions);
        if (c.time >= 0)
        {
            EXPECT_EQ(info.getTime(), c.time);
        }
    }
}

TEST(FileInfo, SequenceAddsSizesKeepsCommonRightsAndLatestTime)
{
    Folder folder;
    // The rights 0700, 0600 and 0500 read as 7, 3 and 5. The latest time is on the middle member,
    // so neither the first nor the last one would give the right answer.
    folder.file("a.0001.exr", 10, 100, 0700);
    folder.file("a.0002.exr", 20, 300, 0600);
    folder.file("a.0003.exr", 5, 200, 0500);
    folder.file("b.0004.exr", 1000, 9000, 0400);

    FileInfo info(Path(folder.root(), "a.0001.exr"));
    info.sequence(FileInfo(Path(folder.root(), "a.0002.exr")));
    info.sequence(FileInfo(Path(folder.root(), "a.0003.exr")));
    // Another sequence changes nothing.
    info.sequence(FileInfo(Path(folder.root(), "b.0004.exr")));

    EXPECT_EQ(info.getPath().get(), folder.at("a.0001.exr"));
    EXPECT_EQ(getLabel(info.getPath().getSeq(), 0), "1-3");
    EXPECT_EQ(info.getSize(), 35u);
    EXPECT_EQ(info.getTime(), 300);
    // Only reading is allowed on every member: 7 & 3 & 5. The smaller
    // number (3) would claim a write right that a member lacks.
    EXPECT_EQ(info.getPermissions(), Read);
}

TEST(ListFilter, DotNamesNeedBothFlags)
{
    struct Case
    {
        bool dotDirs;
        bool hidden;
        std::vector<std::string> kept;
    };
    const std::vector<std::string> all = { ".", "..", ".profile", "a", "" };
    // Without hidden, dotDirs has no effect, since "." and ".." begin with a dot themselves; with
    // hidden alone they are still left out. An empty name has no dot and stays.
    const Case cases[] = {
        { false, false, { "a", "" } },
        { true, false, { "a", "" } },
        { false, true, { ".profile", "a", "" } },
        { true, true, { ".", "..", ".profile", "a", "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dotDirs " << c.dotDirs << " hidden " << c.hidden);
        ListOptions options;
        options.dotDirs = c.dotDirs;
        options.hidden = c.hidden;
        std::vector<std::string> kept;
        for (const auto& name : all)
        {
            // listFilter() answers true for a name to leave out, so the names it refuses to flag
            // are the ones kept.
            if (!listFilter(name, options))
            {
                kept.push_back(name);
            }
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(ListOptions, DefaultsAndEquality)
{
    const ListOptions defaults;
    EXPECT_EQ(defaults.sort, ListSort::Name);
    EXPECT_FALSE(defaults.sortReverse);
    EXPECT_TRUE(defaults.sortDirectoriesFirst);
    EXPECT_FALSE(defaults.dotDirs);
    EXPECT_FALSE(defaults.hidden);
    EXPECT_TRUE(defaults.seq);
    EXPECT_TRUE(defaults.seqExts.empty());
    EXPECT_FALSE(defaults.seqNegative);
    EXPECT_EQ(defaults.seqMaxDigits, 9u);

    const std::vector<std::pair<const char*, std::function<void(ListOptions&)> > > changes = {
        { "sort", [](ListOptions& o) { o.sort = ListSort::Time; } },
        { "sortReverse", [](ListOptions& o) { o.sortReverse = true; } },
        { "sortDirectoriesFirst", [](ListOptions& o) { o.sortDirectoriesFirst = false; } },
        { "dotDirs", [](ListOptions& o) { o.dotDirs = true; } },
        { "hidden", [](ListOptions& o) { o.hidden = true; } },
        { "seq", [](ListOptions& o) { o.seq = false; } },
        { "seqExts", [](ListOptions& o) { o.seqExts = { ".exr" }; } },
        { "seqNegative", [](ListOptions& o) { o.seqNegative = true; } },
        { "seqMaxDigits", [](ListOptions& o) { o.seqMaxDigits = 4; } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        ListOptions other;
        change.second(other);
        EXPECT_FALSE(other == defaults);
        EXPECT_TRUE(other != defaults);
        EXPECT_TRUE(other == other);
    }

    ListOptions a;
    ListOptions b;
    a.seqExts = { ".exr" };
    b.seqExts = { ".dpx" };
    EXPECT_NE(a, b);
}

TEST(List, HiddenAndDotEntries)
{
    Folder folder;
    folder.file(".profile");
    folder.file("a.txt");
    struct Case
    {
        bool dotDirs;
        bool hidden;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { false, false, { "a.txt" } },
        { true, false, { "a.txt" } },
        { false, true, { ".profile", "a.txt" } },
        { true, true, { "./", "../", ".profile", "a.txt" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dotDirs " << c.dotDirs << " hidden " << c.hidden);
        ListOptions options;
        options.dotDirs = c.dotDirs;
        options.hidden = c.hidden;
        EXPECT_EQ(listNames(folder, options), c.names);
    }
}

TEST(List, HundredFramesMakeOneEntry)
{
    Folder folder;
    uint64_t size = 0;
    for (int i = 1; i <= 100; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "a.%04d.exr", i);
        // Since 101 is prime, 37 * i leaves each rest from 1 to 100 once. The latest time is
        // therefore 5100, and it falls on frame 30 (37 * 30 = 1110 = 10 * 101 + 100), far from
        // both ends of the sequence.
        folder.file(name, i, 5000 + (i * 37) % 101);
        size += i;
    }
    std::vector<FileInfo> out;
    list(folder.root(), out);
    ASSERT_EQ(out.size(), 1u);
    const FileInfo& info = out[0];
    EXPECT_EQ(info.getPath().get(), folder.at("a.0001.exr"));
    EXPECT_EQ(info.getPath().getPadding(), 4);
    ASSERT_TRUE(info.getPath().getFrames());
    EXPECT_EQ(info.getPath().getFrames()->min, 1);
    EXPECT_EQ(info.getPath().getFrames()->max, 100);
    EXPECT_EQ(getLabel(info.getPath().getSeq(), 0), "1-100");
    EXPECT_EQ(info.getSize(), size);
    EXPECT_EQ(info.getTime(), 5100);
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.getPermissions(), Read | Write);
}

TEST(List, Grouping)
{
    // The first name read heads the sequence. "0999" sets a padding of 4, which "1000" fills and
    // "999" does not, so that file stands alone. Frames 1, 2, 5 and 7 are written 1-2,5-7:2, where
    // :2 is the step. The extension's case matters for joining but not for the set: .EXR passes {
    // ".exr" }, yet s.0004.EXR does not join s.0003.exr. An entry carries the name of its lowest
    // frame, so n_-0002.exr gives the name although n_-0001.exr is read first.
    const std::vector<FolderCase<ListOptions> > cases = {
        { "four digits reach the padding, three do not",
          { "a.0999.exr", "a.1000.exr", "a.999.exr" }, {}, nullptr,
          { "a.0999.exr[999-1000]", "a.999.exr[999]" } },
        { "gaps do not split a sequence",
          { "a.0001.exr", "a.0002.exr", "a.0005.exr", "a.0007.exr" }, {}, nullptr,
          { "a.0001.exr[1-2,5-7:2]" } },
        { "suffix, base name and extension case keep sequences apart",
          { "s.0001_l.exr", "s.0002_l.exr", "s.0001_r.exr", "s.0003.exr", "s.0004.EXR", "t.0003.exr" }, {}, nullptr,
          { "s.0001_l.exr[1-2]", "s.0001_r.exr[1]", "s.0003.exr[3]", "s.0004.EXR[4]", "t.0003.exr[3]" } },
        { "extensions of the set group whatever their case",
          { "A.0001.EXR", "A.0002.EXR", "b.0001.dpx", "b.0002.dpx" }, {},
          [](ListOptions& o) { o.seqExts = { ".exr" }; },
          { "A.0001.EXR[1-2]", "b.0001.dpx[1]", "b.0002.dpx[2]" } },
        { "without grouping no name has a number",
          { "a.0001.exr", "a.0002.exr" }, {},
          [](ListOptions& o) { o.seq = false; },
          { "a.0001.exr", "a.0002.exr" } },
        { "longer numbers than the limit are part of the name",
          { "a.0001.exr", "a.0002.exr", "b.01.exr", "b.02.exr" }, {},
          [](ListOptions& o) { o.seqMaxDigits = 2; },
          { "a.0001.exr", "a.0002.exr", "b.01.exr[1-2]" } },
        { "negative frames are read whatever seqNegative says",
          { "n_-0002.exr", "n_-0001.exr", "n_0001.exr" }, {}, nullptr,
          { "n_-0002.exr[-2--1,1]" } },
        { "a folder met first takes no files",
          { "shot.0002.exr", "shot.0003.exr" }, { "shot.0001.exr" }, nullptr,
          { "shot.0001.exr[1]/", "shot.0002.exr[2-3]" } },
        { "a folder met last joins nothing",
          { "shot.0001.exr", "shot.0002.exr" }, { "shot.0003.exr" }, nullptr,
          { "shot.0003.exr[3]/", "shot.0001.exr[1-2]" } },
        { "names with wildcards are ordinary files",
          { "####.exr", "%04d.exr", "0001.exr", "0002.exr", "take#3.exr", "take#4.exr", "x.12#.exr", "x.13#.exr" },
          {}, nullptr,
          { "####.exr", "%04d.exr", "0001.exr[1-2]", "take#3.exr", "take#4.exr", "x.12#.exr[12]", "x.13#.exr[13]" } },
        { "a question mark starts a request that the sequence ignores",
          { "q?x.0001.exr", "q?x.0002.exr" }, {}, nullptr,
          { "q?x.0001.exr", "q?x.0002.exr" } },
    };
    expectListed(cases, listNames);
}

TEST(List, UnreadableEntriesAreListedOnTheirOwnTerms)
{
    Folder folder;
    folder.file("a.0001.exr", 7, 100, 0644);
    folder.link("a.0002.exr", folder.at("gone"));
    folder.link("broken", folder.at("gone"));
    folder.fifo("pipe");
    folder.file("z.txt", 1);

    std::vector<FileInfo> out;
    list(folder.root(), out);
    // The broken link keeps its number but gets an entry of its own. Folded in, it would leave
    // a.0001.exr with the rights 3 & 0 = 0 and claim a frame that cannot be read. The 3 is Read
    // and Write.
    EXPECT_EQ(described(out, folder.root()),
        (std::vector<std::string>{ "a.0001.exr[1] 3", "a.0002.exr[2] missing", "broken missing", "pipe 3", "z.txt 3" }));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].getSize(), 7u);
    EXPECT_EQ(out[0].getTime(), 100);
    EXPECT_EQ(out[3].getType(), Type::File);
}

TEST(List, Sorting)
{
    Folder folder;
    // Sizes and times all differ among the files, and no two of the four keys put the files in the
    // same order, so a mix-up of keys cannot pass.
    folder.file("B.txt", 30, 400);
    folder.file("a.txt", 10, 100);
    folder.file("a10", 40, 300);
    folder.file("a9", 20, 200);
    folder.file("c.exr", 50, 50);
    folder.folder("m", 900);
    folder.folder("Z.d", 10);

    const ListSort outside = static_cast<ListSort>(7);
    struct Case
    {
        ListSort sort;
        bool reverse;
        bool directoriesFirst;
        std::vector<std::string> names;
    };
    // Reversing turns the keys around but not the place of the folders, which lead whenever
    // directoriesFirst is set. Without it the reversed name list is the exact mirror of the plain
    // one. Files with equal extensions, such as a10 and a9 or B.txt and a.txt, keep their reading
    // order, so the sort has to be stable.
    const Case cases[] = {
        { ListSort::Name, false, true, { "Z.d/", "m/", "B.txt", "a.txt", "a10", "a9", "c.exr" } },
        { ListSort::Name, false, false, { "B.txt", "Z.d/", "a.txt", "a10", "a9", "c.exr", "m/" } },
        { ListSort::Name, true, false, { "m/", "c.exr", "a9", "a10", "a.txt", "Z.d/", "B.txt" } },
        { ListSort::Name, true, true, { "m/", "Z.d/", "c.exr", "a9", "a10", "a.txt", "B.txt" } },
        { ListSort::Extension, false, false, { "a10", "a9", "m/", "Z.d/", "c.exr", "B.txt", "a.txt" } },
        { ListSort::Size, false, true, { "Z.d/", "m/", "a.txt", "a9", "B.txt", "a10", "c.exr" } },
        { ListSort::Size, true, true, { "Z.d/", "m/", "c.exr", "a10", "B.txt", "a9", "a.txt" } },
        { ListSort::Time, false, true, { "Z.d/", "m/", "c.exr", "a.txt", "a9", "a10", "B.txt" } },
        { ListSort::Time, true, false, { "m/", "B.txt", "a10", "a9", "a.txt", "c.exr", "Z.d/" } },
        // No key: the reading order (bytes in the "C" locale), folders first.
        { outside, false, true, { "Z.d/", "m/", "B.txt", "a.txt", "a10", "a9", "c.exr" } },
        { outside, false, false, { "B.txt", "Z.d/", "a.txt", "a10", "a9", "c.exr", "m/" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << getLabel(c.sort) << " reverse " << c.reverse << " first " << c.directoriesFirst);
        ListOptions options;
        // "a9" and "a10" would be one sequence.
        options.seq = false;
        options.sort = c.sort;
        options.sortReverse = c.reverse;
        options.sortDirectoriesFirst = c.directoriesFirst;
        std::vector<std::string> got = listNames(folder, options);
        if (c.sort == ListSort::Size || c.sort == ListSort::Extension)
        {
            // Folders tie on these keys (size 4096 or so on some file
            // systems, no extension): compare them as a set.
            std::vector<std::string> gotFiles;
            std::vector<std::string> wantFiles;
            for (const auto& n : got)
            {
                if (n.back() != '/')
                    gotFiles.push_back(n);
            }
            for (const auto& n : c.names)
            {
                if (n.back() != '/')
                    wantFiles.push_back(n);
            }
            EXPECT_EQ(gotFiles, wantFiles);
            EXPECT_EQ(got.size(), c.names.size());
            if (c.directoriesFirst)
            {
                EXPECT_EQ(got[0].back(), '/');
                EXPECT_EQ(got[1].back(), '/');
            }
        }
        else
        {
            EXPECT_EQ(got, c.names);
        }
    }
}

TEST(List, EmptyTextListsTheCurrentFolder)
{
    Folder folder;
    folder.file("x.0001.exr");
    folder.file("x.0002.exr");
    folder.file("y.txt");
    // Declared after the folder and therefore destroyed first: the process leaves the tree before
    // the tree is removed.
    CurrentFolder cwd(folder.root());
    std::vector<FileInfo> out;
    list("", out);
    // With an empty root names() strips a leading "/" at most, so a "./" or a full path in front
    // of an entry would show.
    EXPECT_EQ(names(out, ""), (std::vector<std::string>{ "x.0001.exr[1-2]", "y.txt" }));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].exists());
    EXPECT_EQ(out[0].getPath().getDirectory(), "");
}

TEST(List, UnreadableFolderGivesAnEmptyList)
{
    Folder folder;
    folder.file("file.txt");
    for (const std::string& path : { folder.at("missing"), folder.at("file.txt") })
    {
        SCOPED_TRACE(path);
        // The vector starts with three entries, as if used before: a failed listing has to clear
        // it and not leave old content behind.
        std::vector<FileInfo> out(3);
        list(path, out);
        EXPECT_TRUE(out.empty());
    }
}

TEST(ListSequence, FoldsIntoTheListGiven)
{
    Folder folder;
    folder.folder("s.0001.exr");
    folder.file("s.0002.exr", 2);
    folder.file("s.0003.exr", 3);
    folder.file("t.txt", 4);

    std::vector<FileInfo> out;
    const ListOptions options;
    // The call with s.0002.exr passes over the folder, joins the entry that s.0003.exr opened, and
    // gives it its own name as the lower frame. The entry keeps its third place, as nothing is
    // sorted here, and its size becomes 3 + 2 = 5.
    for (const char* name : { "s.0001.exr", "t.txt", "s.0003.exr", "s.0002.exr" })
    {
        listSequence(folder.root(), name, out, options);
    }
    EXPECT_EQ(names(out, folder.root()),
        (std::vector<std::string>{ "s.0001.exr[1]/", "t.txt", "s.0002.exr[2-3]" }));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].getSize(), 5u);
}

namespace
{
    // What scandir() with alphasort() gives, in the calling thread's locale.
    std::vector<std::string> alphasortNames(const Folder& folder)
    {
        std::vector<std::string> out;
        struct dirent** names = nullptr;
        // scandir() hands over an array and one block for each name, all to be freed here. On
        // failure it returns -1, so the loop does not run, and freeing the null array does
        // nothing.
        const int count = ::scandir(folder.root().c_str(), &names, nullptr, alphasort);
        for (int i = 0; i < count; ++i)
        {
            const std::string name = names[i]->d_name;
            ::free(names[i]);
            if (name != "." && name != "..")
            {
                out.push_back(name);
            }
        }
        ::free(names);
        return out;
    }

    // The private locales built with the tests, reachable through LOCPATH
    // while this lives; the global locale is "C" again when it goes.
    class PrivateLocales
    {
    public:
        // setenv() must not run while another thread reads the environment, so an object has to be
        // made before a test starts its threads and go after they are joined.
        PrivateLocales()
        {
            // The text is copied because setenv() below may make the pointer invalid. The flag
            // tells a variable that was empty from one that was not set, since the two are put
            // back differently.
            if (const char* value = std::getenv("LOCPATH"))
            {
                _saved = value;
                _hadValue = true;
            }
            ::setenv("LOCPATH", LISTING_LOCPATH, 1);
        }
        ~PrivateLocales()
        {
            std::setlocale(LC_ALL, "C");
            if (_hadValue)
            {
                ::setenv("LOCPATH", _saved.c_str(), 1);
            }
            else
            {
                ::unsetenv("LOCPATH");
            }
        }
        PrivateLocales(const PrivateLocales&) = delete;
        PrivateLocales& operator=(const PrivateLocales&) = delete;

        static bool has(const std::string& name)
        {
            // A locale built for the tests has its collation data in this file; checking it lets a
            // test skip where setlocale() would fail.
            const std::string data = std::string(LISTING_LOCPATH) + "/" + name + "/LC_COLLATE";
            return ::access(data.c_str(), R_OK) == 0;
        }

    private:
        std::string _saved;
        bool _hadValue = false;
    };

    // A locale object for a thread: a copy of the global locale set to the
    // name. (This C library's newlocale() leaks the LOCPATH list it reads.)
    locale_t localeObject(const char* name)
    {
        // The global locale is changed on the way and stays changed, so the caller sets the one it
        // wants afterwards. The copy belongs to the caller, who passes it to freelocale(); null
        // means failure.
        return std::setlocale(LC_ALL, name) ? ::duplocale(LC_GLOBAL_LOCALE) : nullptr;
    }
}

// The folder is read in the collation order of the locale, while the name
// sort compares bytes in every locale.
TEST(List, ReadingOrderIsAlphasortOrder)
{
    // Names that share eight or sixteen bytes, end within them, are proper
    // prefixes of others, hold bytes above 0x7f and sort by a late byte.
    const std::vector<std::string> files = {
        "a", "ab", "abcdefgh", "abcdefgh0", "abcdefghabcdefgh", "abcdefghabcdefgha", "abcdefghabcdefgg",
        "abcdefg", "abcdefg\x7f", "abcdefg\x80", "abcdefg\xff", "\xc3\xa9t\xc3\xa9", "B", "_", "~", "0", "9z",
        "shot_comp_v003.1001.exr", "shot_comp_v003.1000.exr", "shot_comp_v002.1001.exr", "shot_comp_v003.999.exr",
    };
    Folder folder;
    folder.fill(files, {});
    const std::vector<std::string> want = alphasortNames(folder);
    // Without this, a scandir() that failed could match a listing that failed too.
    ASSERT_EQ(want.size(), files.size());

    ListOptions options;
    // No sort key has this value, so the entries stay as they were read. Grouping is off because
    // frames 1000 and 1001 would otherwise fold.
    options.sort = static_cast<ListSort>(-1);
    options.seq = false;
    EXPECT_EQ(listNames(folder, options), want);
}

TEST(List, OrderUnderUtf8Locale)
{
    // Made before the locale is set, so that its destructor restores "C" on each way out, the skip
    // and a failed assertion included.
    const PrivateLocales locales;
    if (!locales.has("en_US.UTF-8"))
    {
        GTEST_SKIP() << "no private en_US.UTF-8 locale was built";
    }
    ASSERT_NE(std::setlocale(LC_ALL, "en_US.UTF-8"), nullptr);

    Folder folder;
    folder.file("B.txt");
    folder.file("a.txt");
    folder.file("\xC3\xA9t\xC3\xA9.txt");
    folder.file("z.txt");

    ListOptions options;
    // By bytes the accented letter, which starts with 0xC3, is above z, 0x7A, and comes last.
    EXPECT_EQ(listNames(folder, options),
        (std::vector<std::string>{ "B.txt", "a.txt", "z.txt", "\xC3\xA9t\xC3\xA9.txt" }));

    // With no sort key the collation shows through: a before B, and the accented e between B and
    // z.
    options.sort = static_cast<ListSort>(-1);
    EXPECT_EQ(listNames(folder, options),
        (std::vector<std::string>{ "a.txt", "B.txt", "\xC3\xA9t\xC3\xA9.txt", "z.txt" }));
}

// alphasort() collates by the calling thread's locale, which a thread may set
// for itself (uselocale()) apart from the global one: the reading order, and
// with it the member that heads a sequence of mixed padding, follow the
// thread's.
TEST(List, ReadingOrderFollowsTheThreadsCollation)
{
    const PrivateLocales locales;
    if (!locales.has("en_US.UTF-8"))
    {
        GTEST_SKIP() << "no private en_US.UTF-8 locale was built";
    }
    // Bytes put "-1000" first, and its sequence takes "-999" and "0001";
    // with punctuation ignored "0001" comes first, and its padding of 4
    // turns "-999" away.
    const std::vector<std::string> files = {
        "a.txt", "A.txt", "b.txt", "B.txt", "_x", "Z9", "s.-1000.exr", "s.-999.exr", "s.0001.exr",
    };
    struct Collation
    {
        std::vector<std::string> read;
        std::vector<std::string> grouped;
    };
    const Collation bytewise = {
        { "A.txt", "B.txt", "Z9", "_x", "a.txt", "b.txt", "s.-1000.exr", "s.-999.exr", "s.0001.exr" },
        { "A.txt", "B.txt", "Z9[9]", "_x", "a.txt", "b.txt", "s.-1000.exr[-1000--999,1]" },
    };
    // Here 0001 heads the sequence and -1000 joins it: frames -1000 and 1 are written
    // -1000-1:1001, with a step of 1001. The entry is named after -1000 all the same, as the
    // lowest frame, and -999 is left over.
    const Collation english = {
        { "a.txt", "A.txt", "b.txt", "B.txt", "s.0001.exr", "s.-1000.exr", "s.-999.exr", "_x", "Z9" },
        { "A.txt", "B.txt", "Z9[9]", "_x", "a.txt", "b.txt", "s.-1000.exr[-1000-1:1001]", "s.-999.exr[-999]" },
    };
    struct Case
    {
        const char* global;
        const char* thread; // null: the thread sets no locale of its own
        const Collation& want;
    };
    // The pairs in which the two locales differ are the telling ones: the thread's own has to win
    // both ways, and without one the global locale counts.
    const Case cases[] = {
        { "C", nullptr, bytewise },
        { "C", "en_US.UTF-8", english },
        { "C", "C", bytewise },
        { "en_US.UTF-8", nullptr, english },
        { "en_US.UTF-8", "C", bytewise },
        { "en_US.UTF-8", "POSIX", bytewise },
        { "en_US.UTF-8", "en_US.UTF-8", english },
    };
    Folder folder;
    folder.fill(files, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("global ") + c.global + ", thread " + (c.thread ? c.thread : "global"));
        // Order matters: localeObject() leaves its own name as the global locale, and the
        // setlocale() after it replaces that with the one of the case.
        const locale_t own = c.thread ? localeObject(c.thread) : nullptr;
        ASSERT_TRUE(!c.thread || own);
        ASSERT_NE(std::setlocale(LC_ALL, c.global), nullptr);
        std::vector<std::string> model;
        Collation seen;
        // uselocale() affects the calling thread alone, so a fresh thread for each case starts
        // without a locale of its own. It just gathers results; they are checked after join(),
        // back on the test's thread.
        std::thread([&] {
            if (own)
            {
                ::uselocale(own);
            }
            model = alphasortNames(folder);
            ListOptions options;
            options.sort = static_cast<ListSort>(-1);
            options.seq = false;
            seen.read = listNames(folder, options);
            seen.grouped = listNames(folder);
        }).join();
        if (own)
        {
            ::freelocale(own);
        }
        // First the C library itself has to give the table's order, which shows that the locales
        // work as assumed; then the listing has to agree with it.
        EXPECT_EQ(model, c.want.read);
        EXPECT_EQ(seen.read, model);
        EXPECT_EQ(seen.grouped, c.want.grouped);
    }
}
