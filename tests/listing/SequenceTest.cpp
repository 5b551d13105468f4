#include "Describe.h"
#include "Fixture.h"

#include "tl/Sequence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace tl::file;

namespace
{
    std::string label(const std::vector<FrameSeq>& runs)
    {
        return getLabel(runs, 0);
    }

    // shot.0001.exr to shot.0010.exr and shot.0012.exr, with a folder named
    // like frame 11 and files of other sequences beside them.
    void shots(const Folder& folder)
    {
        for (int i : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 })
        {
            char name[32];
            std::snprintf(name, sizeof(name), "shot.%04d.exr", i);
            folder.file(name);
        }
        folder.folder("shot.0011.exr");
        folder.file("shot.0013.dpx");
        folder.file("shot.0014_l.exr");
        folder.file("shots.0015.exr");
        folder.file("shot.exr");
    }
}

TEST(FindSeq, Frames)
{
    Folder folder;
    shots(folder);
    folder.file("pad.1.exr");
    folder.file("pad.0001.exr");
    folder.file("pad.0002.exr");
    folder.file("wild.0001.exr");
    folder.file("wild.0002.exr");
    folder.file("wild.####.exr");
    folder.file("wild.12#.exr");
    folder.file("wild.%04d.exr");
    folder.file("dangle.0001.exr");
    folder.link("dangle.0002.exr", folder.at("gone"));
    folder.fifo("dangle.0003.exr");

    const std::string root = folder.root();
    struct Case
    {
        std::string path;
        std::string frames;
    };
    const Case cases[] = {
        { root + "/shot.0001.exr", "1-10,12" },
        { root + "/shot.0012.exr", "1-10,12" },
        // The pattern accepts any padding; frame 1 counts once.
        { root + "/pad.####.exr", "1-2" },
        { root + "/pad.0001.exr", "1-2" },
        { root + "/pad.1.exr", "1" },
        // A protocol and a request do not change the folder searched.
        { "file://" + root + "/shot.0001.exr", "1-10,12" },
        { root + "/shot.0001.exr?x=/b", "1-10,12" },
        { root + "/shot.0001.exr?dir=" + root + "/elsewhere/", "1-10,12" },
        // Names with wildcards on disk are no frames.
        { root + "/wild.####.exr", "1-2" },
        // Only regular files are frames: a dangling link and a pipe are not.
        { root + "/dangle.0001.exr", "1" },
        { root + "/shot.exr", "" },
        { root + "/missing/shot.0001.exr", "" },
        { root + "/shot.0001.exr/shot.0001.exr", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(label(findSeq(Path(c.path), PathOptions())), c.frames);
    }
}

TEST(FindSeq, RelativePathLooksInTheCurrentFolder)
{
    Folder folder;
    shots(folder);
    CurrentFolder cwd(folder.root());
    EXPECT_EQ(label(findSeq(Path("shot.0003.exr"), PathOptions())), "1-10,12");
    folder.folder("sub");
    folder.file("sub/x.0007.exr");
    folder.file("sub/x.0008.exr");
    EXPECT_EQ(label(findSeq(Path("sub/x.0007.exr"), PathOptions())), "7-8");
}

TEST(FindSeq, OptionsParseTheNamesFound)
{
    Folder folder;
    folder.file("n_-0002.exr");
    folder.file("n_-0001.exr");
    folder.file("n_0001.exr");
    PathOptions positive;
    positive.seqNegative = false;
    EXPECT_EQ(label(findSeq(Path(folder.at("n_0001.exr")), PathOptions())), "-2--1,1");
    EXPECT_EQ(label(findSeq(Path(folder.at("n_0001.exr")), positive)), "1");
    PathOptions short_;
    short_.seqMaxDigits = 3;
    EXPECT_EQ(label(findSeq(Path(folder.at("n_0001.exr")), short_)), "");
}

TEST(ExpandSeq, Expands)
{
    Folder folder;
    for (const char* name : { "shot.0003.exr", "shot.0001.exr", "shot.0002.exr" })
    {
        folder.file(name);
    }
    folder.folder("shot.0004.exr");
    folder.link("shot.0005.exr", folder.at("gone"));
    folder.file("wild.####.exr");
    folder.file("wild.%04d.exr");
    folder.file("wild.12#.exr");

    const std::string root = folder.root();
    struct Case
    {
        std::string path;
        std::string text;
        std::string frames;
    };
    const Case cases[] = {
        { root + "/shot.####.exr", root + "/shot.0001.exr", "1-3" },
        { root + "/shot.%04d.exr", root + "/shot.0001.exr", "1-3" },
        { root + "/shot.0005.exr", root + "/shot.0001.exr", "1-3" },
        { root + "/shot.0002.exr", root + "/shot.0001.exr", "1-3" },
        { "file://" + root + "/shot.0002.exr", "file://" + root + "/shot.0001.exr", "1-3" },
        { root + "/shot.0002.exr?x=/b", root + "/shot.0001.exr", "1-3" },
        // Nothing to expand or nothing found: the argument comes back.
        { root + "/shot.exr", root + "/shot.exr", "" },
        { root + "/other.0001.exr", root + "/other.0001.exr", "1" },
        { root + "/missing/shot.0001.exr", root + "/missing/shot.0001.exr", "1" },
        // Files named with wildcards are not members.
        { root + "/wild.0001.exr", root + "/wild.0001.exr", "1" },
        { root + "/wild.####.exr", root + "/wild.####.exr", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const Path out = expandSeq(Path(c.path), PathOptions());
        EXPECT_EQ(out.get(), c.text);
        EXPECT_EQ(label(out.getSeq()), c.frames);
    }
}

TEST(ExpandSeq, KeepsAPathThatSpansFrames)
{
    Folder folder;
    folder.file("shot.0001.exr");
    folder.file("shot.0020.exr");
    Path path(folder.at("shot.0001.exr"));
    path.setFrames(tl::math::Range<int64_t>(1, 10));
    const Path out = expandSeq(path, PathOptions());
    EXPECT_EQ(out.get(), path.get());
    EXPECT_EQ(label(out.getSeq()), "1-10");
}

TEST(ExpandSeq, FolderWithGapsTakesNoRescan)
{
    // 40,000 files with every third frame missing: 20,000 runs of two frames.
    // Regrouping them used to scan every run for each run found, some five
    // seconds of work in all; in one sweep they take well under a tenth of
    // one. What is bounded is this thread's CPU time, not the wall clock.
    Folder folder;
    for (int i = 0; i < 60000; ++i)
    {
        if (i % 3 != 2)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "shot.%05d.exr", i);
            std::ofstream(folder.at(name)).put('x');
        }
    }
    const auto threadSeconds = []
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double start = threadSeconds();
    const Path out = expandSeq(Path(folder.at("shot.00007.exr")), PathOptions());
    EXPECT_LT(threadSeconds() - start, 2.0);
    EXPECT_EQ(out.get(), folder.at("shot.00000.exr"));
    ASSERT_EQ(out.getSeq().size(), 20000u);
    EXPECT_EQ(out.getSeq().back(), FrameSeq(59997, 59998, 1));
}
