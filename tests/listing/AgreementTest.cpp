// The four ways to find a sequence on disk (list, dirList, findSeq,
// expandSeq) give the same frames and the same runs for the same folder,
// whatever order the folder yields its names in.

#include "Describe.h"
#include "Fixture.h"

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/Sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace tl::file;

namespace
{
    // The name must be the entry's own, with the frame it is listed under: another member of the
    // same sequence is not found. A miss records a failure without stopping the test, and the
    // empty result then differs from any non-empty expectation.
    std::vector<FrameSeq> listedRuns(const std::string& root, const std::string& name)
    {
        std::vector<FileInfo> out;
        list(root, out);
        for (const auto& info : out)
        {
            if (relative(info.getPath().get(), root) == name)
            {
                return info.getPath().getSeq();
            }
        }
        ADD_FAILURE() << "list has no " << name;
        return {};
    }

    std::vector<FrameSeq> dirListedRuns(const std::string& root, const std::string& name)
    {
        for (const auto& entry : dirList(toFileSystem(root), DirListOptions()))
        {
            if (relative(entry.path.get(), root) == name)
            {
                return entry.path.getSeq();
            }
        }
        ADD_FAILURE() << "dirList has no " << name;
        return {};
    }
}

// A sequence takes in regular files and links that lead to one. A dangling link or a pipe with a
// matching name must neither join the runs nor break the lookup when it is the name asked for.
TEST(ListingsAgree, OnlyRegularFilesAreFrames)
{
    // Frame 1 a dangling link, 2 to 5 files, 6 a pipe, 7 a link to a file.
    Folder folder;
    folder.link("a.0001.exr", folder.at("gone"));
    for (const char* name : { "a.0002.exr", "a.0003.exr", "a.0004.exr", "a.0005.exr" })
    {
        folder.file(name, 10);
    }
    folder.fifo("a.0006.exr");
    folder.file("data.bin", 5);
    folder.link("a.0007.exr", folder.at("data.bin"));
    const std::string root = folder.root();

    std::vector<FileInfo> listed;
    list(root, listed);
    // list still reports the dangling link and the pipe, but as entries of their own beside the
    // sequence, which makes four entries in all.
    EXPECT_EQ(described(listed, root),
        (std::vector<std::string>{
            "a.0001.exr[1] missing", "a.0002.exr[2-5,7] 3", "a.0006.exr[6] 3", "data.bin 3" }));
    ASSERT_EQ(listed.size(), 4u);
    // Four files of 10 bytes plus the 5 bytes of data.bin behind the frame 7 link: a link counts
    // with the size of its target.
    EXPECT_EQ(listed[1].getSize(), 45u);

    // Unlike list, dirList leaves the dangling link and the pipe out altogether.
    EXPECT_EQ(described(dirList(toFileSystem(root), DirListOptions()), root),
        (std::vector<std::string>{ "a.0002.exr[2-5,7] 45", "data.bin 5" }));

    // The answer may not depend on the name used to ask: frame 1 and frame 6 are not regular
    // files, yet both lead to 2-5,7, and expandSeq names the result after frame 2, the first real
    // one.
    for (const char* name : { "a.0001.exr", "a.0002.exr", "a.0006.exr", "a.####.exr" })
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(getLabel(findSeq(Path(folder.at(name)), PathOptions()), 0), "2-5,7");
        const Path expanded = expandSeq(Path(folder.at(name)), PathOptions());
        EXPECT_EQ(relative(expanded.get(), root), "a.0002.exr");
        EXPECT_EQ(getLabel(expanded.getSeq(), 0), "2-5,7");
    }

    // Nor does an entry given to listSequence take a frame unless it is a
    // regular file.
    const std::pair<const char*, std::vector<std::string> > given[] = {
        { "a.0001.exr", { "a.0001.exr[1]", "a.0003.exr[3]" } },
        { "a.0006.exr", { "a.0006.exr[6]", "a.0003.exr[3]" } },
        { "a.0007.exr", { "a.0003.exr[3-7:4]" } },
    };
    for (const auto& c : given)
    {
        SCOPED_TRACE(c.first);
        // The list starts with one entry already in it, and listSequence then offers frame 3. Only
        // the link to a real file merges, giving frames 3 and 7 as 3-7:4 under the name of frame
        // 3; the other two stay separate.
        std::vector<FileInfo> out = { FileInfo(Path(folder.at(c.first))) };
        listSequence(root, "a.0003.exr", out, ListOptions());
        EXPECT_EQ(names(out, root), c.second);
    }
}

TEST(ListingsAgree, RunsAreThoseOfTheSortedFrames)
{
    // Sequences with gaps, steps, unpadded numbers (whose names do not sort
    // as their frames) and negative frames, written in a shuffled order.
    std::mt19937 rng(1402);
    std::map<std::string, std::vector<int64_t> > sequences;
    std::vector<std::string> files;
    // Records the file name and the expected frame together. Each loop below adds its frames in
    // ascending order, so the expected lists stay sorted while only the file names are shuffled.
    const auto add = [&](const std::string& base, int padding, int64_t frame)
    {
        files.push_back(base + toString(frame, padding) + ".exr");
        sequences[base].push_back(frame);
    };
    for (int64_t frame = 1; frame <= 2000; ++frame)
    {
        if (rng() % 10 != 0)
        {
            add("gaps.", 4, frame);
        }
    }
    // Steps of 2 broken now and then by a 3, so that runs with a step have to end and start again.
    for (int64_t frame = 1; frame <= 1500; frame += (rng() % 4 == 0 ? 3 : 2))
    {
        add("steps.", 4, frame);
    }
    // Leaves out 7, 57, 107 and so on. Without padding, "plain.10.exr" sorts before "plain.2.exr",
    // so runs built in name order would come out wrong.
    for (int64_t frame = 1; frame <= 1200; ++frame)
    {
        if (frame % 50 != 7)
        {
            add("plain.", 0, frame);
        }
    }
    for (int64_t frame = -300; frame <= 300; frame += (rng() % 3 == 0 ? 2 : 1))
    {
        add("neg.", 4, frame);
    }
    std::shuffle(files.begin(), files.end(), rng);
    Folder folder;
    for (const auto& name : files)
    {
        folder.file(name);
    }
    const std::string root = folder.root();

    for (const auto& sequence : sequences)
    {
        const std::vector<FrameSeq> want = toFrameSeq(sequence.second);
        const int padding = sequence.first == "plain." ? 0 : 4;
        // Entries are looked up by their first frame, so the name is built from the start of the
        // first run with the same toString and padding that named the file.
        const std::string name = sequence.first + toString(want.front().start, padding) + ".exr";
        SCOPED_TRACE(name);
        EXPECT_EQ(getLabel(dirListedRuns(root, name), 0), getLabel(want, 0));
        EXPECT_EQ(getLabel(listedRuns(root, name), 0), getLabel(want, 0));
        EXPECT_EQ(getLabel(findSeq(Path(folder.at(name)), PathOptions()), 0), getLabel(want, 0));
        EXPECT_EQ(getLabel(expandSeq(Path(folder.at(name)), PathOptions()).getSeq(), 0), getLabel(want, 0));
    }
}

TEST(ListingsAgree, NamesAsMergingWritesThem)
{
    // A sequence entry is named by its first frame at the largest padding,
    // whichever member comes first; a number written unlike that ("-0" for
    // frame 0) is rewritten once a new frame joins.
    struct Case
    {
        std::vector<std::string> files;
        std::string pattern;
        std::string name;
    };
    // In the first case "-0" and "0" are both frame 0, so three files give only the frames 0 and
    // 1. In the last, 3 and 20 form a run with step 17, and 100 stands alone because it is 80
    // further on.
    const Case cases[] = {
        { { "x.-0.exr", "x.0.exr", "x.1.exr" }, "x.#.exr", "x.0.exr[0-1]" },
        { { "y.-00.exr", "y.00.exr", "y.05.exr" }, "y.##.exr", "y.00.exr[0-5:5]" },
        { { "z.1000.exr", "z.0999.exr", "z.12345.exr" }, "z.####.exr", "z.0999.exr[999-1000,12345]" },
        { { "w.20.exr", "w.3.exr", "w.100.exr" }, "w.#.exr", "w.3.exr[3-20:17,100]" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.fill(c.files, {});
        const std::string root = folder.root();
        std::vector<FileInfo> listed;
        list(root, listed);
        // Comparing with a one-element list also proves that no member was left behind as a second
        // entry.
        EXPECT_EQ(names(listed, root), std::vector<std::string>{ c.name });
        EXPECT_EQ(names(dirList(toFileSystem(root), DirListOptions()), root), std::vector<std::string>{ c.name });
        const Path expanded = expandSeq(Path(folder.at(c.pattern)), PathOptions());
        EXPECT_EQ(relative(expanded.get(), root) + "[" + getLabel(expanded.getSeq(), 0) + "]", c.name);
    }
}
