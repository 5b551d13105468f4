/*
 * Checks what an edit does to a Path's text, its split into parts, its padding and its frame runs.
 * Most tests walk a table: build a Path from text, replace its runs if the row asks for it, apply
 * the edit, then compare the getters with the row. Text and runs are compared separately because
 * an edit can change one and leave the other as it was. The merging tests feed normalizeSeq and
 * addSeq runs of up to 4e18 frames, and two of the tests also bound the time with threadSeconds.
 */
#include "PathTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tl::file;
using namespace paths_test;
using Range = tl::math::Range<int64_t>;

namespace
{
    // One edit and the state expected after it. The parts are what a split of the edited text
    // gives; padding and runs are listed apart because they can differ from what the number in
    // that text would give on its own.
    struct EditCase
    {
        std::string name;
        std::string text;
        // Writing {} here leaves the optional without a value, so the runs read from the text
        // stay; it does not stand for an empty list. Rows that do set runs therefore name the
        // type, as in Runs{ { 1, 10, 1 } }.
        std::optional<Runs> seq;  // runs given to the path before the edit
        std::function<void(Path&)> edit;
        std::string result;
        Parts parts;
        int padding;
        Runs runs;
    };
}

// The parts are read again from the edited text, while the setters of other parts leave padding
// and runs alone. Extension "exr" on "/a/b.0001.exr" gives "/a/b.0001exr": the extension is now
// ".0001exr" and the number is empty, yet padding 4 and frame 1 remain. Base name "b2" likewise
// turns the number into "20001" while the run stays at frame 1.
TEST(PathEdit, Setters)
{
    // setNumber with digits replaces the runs, "0100" giving frame 100; "####" and "%05d" keep 1
    // to 10 and only set the padding, and an empty number keeps both. setPadding never cuts digits
    // and does not count the sign: 12345 at width 2 stays whole but reports padding 2, and -10 at
    // width 6 becomes "-000010". Width 0 turns "0000" into "0" and reports 1. setFileName takes
    // the text "c.0005.exr", but the run remains frame 1.
    const EditCase cases[] =
    {
        { "protocol removed", "file:///a/b.exr", {}, [](Path& p) { p.setProtocol(""); },
          "/a/b.exr", { "", "/a/", "b", "", "", ".exr", "" }, 0, {} },
        { "protocol added", "/a/b.exr", {}, [](Path& p) { p.setProtocol("file://"); },
          "file:///a/b.exr", { "file://", "/a/", "b", "", "", ".exr", "" }, 0, {} },
        { "extension removed", "/a/b.exr", {}, [](Path& p) { p.setExtension(""); },
          "/a/b", { "", "/a/", "b", "", "", "", "" }, 0, {} },
        { "directory without separator", "/a/b.exr", {}, [](Path& p) { p.setDirectory("/c"); },
          "/cb.exr", { "", "/", "cb", "", "", ".exr", "" }, 0, {} },
        { "extension without dot", "/a/b.0001.exr", {}, [](Path& p) { p.setExtension("exr"); },
          "/a/b.0001exr", { "", "/a/", "b", "", "", ".0001exr", "" }, 4, { FrameSeq(1) } },
        { "base name ending in a digit", "/a/b.0001.exr", {}, [](Path& p) { p.setBaseName("b2"); },
          "/a/b20001.exr", { "", "/a/", "b", "20001", "", ".exr", "" }, 4, { FrameSeq(1) } },
        { "suffix", "a.0001.exr", {}, [](Path& p) { p.setSuffix("_l"); },
          "a.0001_l.exr", { "", "", "a.", "0001", "_l", ".exr", "" }, 4, { FrameSeq(1) } },
        { "request", "a.0001.exr?x", {}, [](Path& p) { p.setRequest("?y=2"); },
          "a.0001.exr?y=2", { "", "", "a.", "0001", "", ".exr", "?y=2" }, 4, { FrameSeq(1) } },
        { "number", "/a/b.0001.exr", {}, [](Path& p) { p.setNumber("0100"); },
          "/a/b.0100.exr", { "", "/a/", "b.", "0100", "", ".exr", "" }, 4, { FrameSeq(100) } },
        { "number wildcard keeps runs", "/a/b.0001.exr", Runs{ { 1, 10, 1 } }, [](Path& p) { p.setNumber("####"); },
          "/a/b.####.exr", { "", "/a/", "b.", "####", "", ".exr", "" }, 4, { { 1, 10, 1 } } },
        { "number pattern keeps runs", "/a/b.0001.exr", Runs{ { 1, 10, 1 } }, [](Path& p) { p.setNumber("%05d"); },
          "/a/b.%05d.exr", { "", "/a/", "b.", "%05d", "", ".exr", "" }, 5, { { 1, 10, 1 } } },
        { "number removed", "/a/b.0001.exr", {}, [](Path& p) { p.setNumber(""); },
          "/a/b..exr", { "", "/a/", "b.", "", "", ".exr", "" }, 4, { FrameSeq(1) } },
        { "padding added", "/a/b.1.exr", {}, [](Path& p) { p.setPadding(4); },
          "/a/b.0001.exr", { "", "/a/", "b.", "0001", "", ".exr", "" }, 4, { FrameSeq(1) } },
        { "padding narrower than the number", "/a/b.12345.exr", {}, [](Path& p) { p.setPadding(2); },
          "/a/b.12345.exr", { "", "/a/", "b.", "12345", "", ".exr", "" }, 2, { FrameSeq(12345) } },
        { "padding of zero", "/a/b.0000.exr", {}, [](Path& p) { p.setPadding(0); },
          "/a/b.0.exr", { "", "/a/", "b.", "0", "", ".exr", "" }, 1, { FrameSeq(0) } },
        { "padding of a wildcard", "/a/b.####.exr", {}, [](Path& p) { p.setPadding(3); },
          "/a/b.000.exr", { "", "/a/", "b.", "000", "", ".exr", "" }, 3, {} },
        { "padding without number", "/a/b.exr", {}, [](Path& p) { p.setPadding(5); },
          "/a/b.exr", { "", "/a/", "b", "", "", ".exr", "" }, 5, {} },
        { "padding of a negative number", "a_-0010.exr", {}, [](Path& p) { p.setPadding(6); },
          "a_-000010.exr", { "", "", "a_", "-000010", "", ".exr", "" }, 6, { FrameSeq(-10) } },
        { "file name", "file:///a/b.0001.exr?x=1", {}, [](Path& p) { p.setFileName("c.0005.exr"); },
          "file:///a/c.0005.exr?x=1", { "file://", "/a/", "c.", "0005", "", ".exr", "?x=1" }, 4, { FrameSeq(1) } },
        { "file name removed", "b.exr", {}, [](Path& p) { p.setFileName(""); },
          "", {}, 0, {} },
        { "frames", "a.0001.exr", {}, [](Path& p) { p.setFrames(Range(10, 1)); },
          "a.0001.exr", { "", "", "a.", "0001", "", ".exr", "" }, 4, { { 1, 10, 1 } } },
        { "seq emptied", "a.0001.exr", {}, [](Path& p) { p.setSeq({}); },
          "a.0001.exr", { "", "", "a.", "0001", "", ".exr", "" }, 4, {} },
        { "seq set to itself", "a.0001.exr", Runs{ { 1, 3, 1 }, { 5, 9, 2 } }, [](Path& p) { p.setSeq(p.getSeq()); },
          "a.0001.exr", { "", "", "a.", "0001", "", ".exr", "" }, 4, { { 1, 3, 1 }, { 5, 9, 2 } } },
        { "seq under its second name", "a.0001.exr", {}, [](Path& p) { p._setSeq({ { 5, 9, 2 } }); },
          "a.0001.exr", { "", "", "a.", "0001", "", ".exr", "" }, 4, { { 5, 9, 2 } } },
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, since all rows share the checks below.
        SCOPED_TRACE(c.name);
        Path path(c.text);
        // Has to come before the edit, because the wildcard and pattern rows check that runs set
        // earlier outlive the new number.
        if (c.seq)
            path.setSeq(*c.seq);
        c.edit(path);
        EXPECT_EQ(path.get(), c.result);
        EXPECT_EQ(partsOf(path), c.parts);
        EXPECT_EQ(path.getPadding(), c.padding);
        EXPECT_EQ(path.getSeq(), c.runs);
        // The expected range is derived from the expected runs, so getFrames has to follow every
        // change of the list and has no value when the list is empty.
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
    }
}

TEST(PathEdit, PaddingReadsTheWholeFrame)
{
    // A frame beyond 32 bits keeps its value when the padding is rewritten.
    Path path("a.5000000000.exr", options(true, 12));
    // This needs the limit of 12 digits: the default of 9 would leave these ten digits in the base
    // name, with no frame to pad. The assertion ends the test here if the frame was not read, as
    // the steps below build on it.
    ASSERT_EQ(path.getSeq(), Runs{ FrameSeq(5000000000) });
    path.setPadding(12);
    EXPECT_EQ(path.get(), "a.005000000000.exr");
    EXPECT_EQ(path.getPadding(), 12);

    // The width counts digits only: 11 adds one zero to the ten digits, and the sign comes on top,
    // which makes twelve characters.
    Path negative("a.-3000000000.exr", options(true, 12));
    negative.setPadding(11);
    EXPECT_EQ(negative.getNumber(), "-03000000000");
    EXPECT_EQ(negative.getPadding(), 11);
}

// Under the default options this text would give the number "-0010" and frame -10. With negatives
// off, the minus belongs to the base name and has to stay there when setDirectory makes the text
// be split again, so "0010" shows that the path's own options were used.
TEST(PathEdit, EditsKeepOptions)
{
    Path path("a_-0010.exr", options(false, 9));
    path.setDirectory("/x/");
    EXPECT_EQ(path.get(), "/x/a_-0010.exr");
    EXPECT_EQ(path.getNumber(), "0010");
    EXPECT_EQ(path.getOptions(), options(false, 9));
}

// addSeq merges the runs of a path of the same sequence and writes the first frame held into the
// text: adding 3 and 1 to frame 5 gives { 1, 5, 2 } and the number "0001". It also returns true
// for a frame already held and for two wildcards, where the text stays "####". It returns false
// and changes nothing for another base name, or when there is no number, even if both texts are
// equal.
TEST(PathEdit, AddSeq)
{
    struct Case
    {
        std::string name;
        std::string text;
        std::optional<Runs> seq;
        std::vector<std::string> others;
        bool added;
        std::string result;
        int padding;
        Runs runs;
    };
    // "a.1000.exr" has no leading zero and so no padding of its own; it takes padding 4 from
    // "a.0001.exr" and both frames form one run of step 999. In "many files" the grouping counts,
    // not just the frames held: 5 and 7 stay a run of step 2 and 4 joins 1 to 3, although 1 to 5
    // plus a lone 7 would cover the same frames.
    const Case cases[] =
    {
        { "next frame", "/a/b.0001.exr", {}, { "/a/b.0002.exr" }, true, "/a/b.0001.exr", 4, { { 1, 2, 1 } } },
        { "known frame", "/a/b.0001.exr", Runs{ { 1, 5, 1 } }, { "/a/b.0003.exr" }, true, "/a/b.0001.exr", 4, { { 1, 5, 1 } } },
        { "other sequence", "/a/b.0001.exr", {}, { "/a/c.0002.exr" }, false, "/a/b.0001.exr", 4, { FrameSeq(1) } },
        { "no number", "/a/b.exr", {}, { "/a/b.exr" }, false, "/a/b.exr", 0, {} },
        { "into a wildcard", "/a/b.####.exr", Runs{ { 1, 10, 1 } }, { "/a/b.0005.exr" }, true, "/a/b.0001.exr", 4, { { 1, 10, 1 } } },
        // A pattern holds no frame 0 to merge with.
        { "into a pattern", "/a/b.%04d.exr", {}, { "/a/b.0005.exr", "/a/b.0006.exr" }, true, "/a/b.0005.exr", 4, { { 5, 6, 1 } } },
        { "into a bare wildcard", "/a/b.####.exr", {}, { "/a/b.0009.exr" }, true, "/a/b.0009.exr", 4, { FrameSeq(9) } },
        { "wildcard into a wildcard", "/a/b.####.exr", {}, { "/a/b.####.exr" }, true, "/a/b.####.exr", 4, {} },
        { "earlier frame renames", "/a/b.0005.exr", {}, { "/a/b.0003.exr", "/a/b.0001.exr" }, true, "/a/b.0001.exr", 4, { { 1, 5, 2 } } },
        { "wider padding", "a.1000.exr", {}, { "a.0001.exr" }, true, "a.0001.exr", 4, { { 1, 1000, 999 } } },
        { "negative frames", "a_-0002.exr", {}, { "a_-0001.exr", "a_0000.exr", "a_0001.exr" }, true, "a_-0002.exr", 4, { { -2, 1, 1 } } },
        { "many files", "s.0001.exr", {}, { "s.0003.exr", "s.0002.exr", "s.0007.exr", "s.0005.exr", "s.0004.exr" }, true, "s.0001.exr", 4, { { 1, 4, 1 }, { 5, 7, 2 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Path path(c.text);
        if (c.seq)
            path.setSeq(*c.seq);
        bool added = true;
        // The call stands before the && so that it runs even after an earlier refusal. The other
        // way round, the first false would skip the remaining files.
        for (const auto& other : c.others)
            added = path.addSeq(Path(other)) && added;
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(path.get(), c.result);
        EXPECT_EQ(path.getPadding(), c.padding);
        EXPECT_EQ(path.getSeq(), c.runs);
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
    }
}

// normalizeSeq puts the list in order and joins runs that overlap or continue each other: { 5, 9,
// 2 } and { 1, 3, 2 } become { 1, 9, 2 }, because 3 + 2 is 5. The end of a run need not be one of
// its frames: { 1, G, 2 } stops at G - 1, as G is even, and frame G in that row comes from the
// even run.
TEST(PathEdit, NormalizeSeq)
{
    const int64_t G = 1000000000;
    struct Case { Runs seq; Runs result; };
    const Case cases[] =
    {
        { { { 1, 3, 1 } }, { { 1, 3, 1 } } },
        { { { 1, 3, 1 }, { 4, 6, 1 } }, { { 1, 6, 1 } } },
        { { { 1, 5, 1 }, { 3, 8, 1 } }, { { 1, 8, 1 } } },
        { { { 5, 9, 2 }, { 1, 3, 2 } }, { { 1, 9, 2 } } },
        { {}, {} },
        // Ranges of a billion frames and more: listing their frames would take
        // gigabytes, so these finish only because the runs are merged as runs.
        { { { 1, G, 1 }, { G / 2, 2 * G, 1 } }, { { 1, 2 * G, 1 } } },
        { { { 1, G, 1 }, FrameSeq(2 * G) }, { { 1, G, 1 }, FrameSeq(2 * G) } },
        // Interleaved steps that together hold every frame.
        { { { 1, 2 * G, 2 }, { 2, 2 * G, 2 } }, { { 1, 2 * G, 1 } } },
        { { { 2, 3 * G, 3 }, { 0, 3 * G, 3 }, { 1, 3 * G, 3 } }, { { 0, 3 * G, 1 } } },
        // The odd frames stop halfway: from there on only the even ones.
        { { { 0, 2 * G, 2 }, { 1, G, 2 } }, { { 0, G, 1 }, { G + 2, 2 * G, 2 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.seq));
        Path path("a.0001.exr");
        path.setSeq(c.seq);
        path.normalizeSeq();
        EXPECT_EQ(path.getSeq(), c.result);
        EXPECT_EQ(path.getFrames(), getRange(c.result));
        // Only the runs change. A row whose first frame is 0 still reads "0001" here, whereas
        // addSeq would write that first frame into the text.
        EXPECT_EQ(path.get(), "a.0001.exr");
    }
}

namespace
{
    // A path of the given runs with those of another path of its sequence
    // merged in.
    Path addedSeq(const Runs& seq, const Runs& otherSeq)
    {
        // setSeq replaces the frame read from the name but not the name itself. addSeq then puts
        // the first merged frame into it, which is why runs from 0 end up as "/a/b.0000.exr".
        Path path("/a/b.0001.exr");
        path.setSeq(seq);
        Path other("/a/b.0002.exr");
        other.setSeq(otherSeq);
        // A non-fatal check, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a Path.
        EXPECT_TRUE(path.addSeq(other));
        return path;
    }
}

// Ranges of a billion frames and more: listing their frames would take
// gigabytes, so these only finish because the runs are merged as runs.
TEST(PathEdit, AddSeqMergesHugeRunsAsRuns)
{
    const int64_t G = 1000000000;
    struct Case { std::string name; Runs seq; Runs other; std::string result; Runs runs; };
    // In "a step run between frames", 0 lies exactly one step before 2 and becomes the start of
    // the run, while 3 * G is G frames past its end and stays alone. The cast to int is needed
    // because a step is narrower than a frame; 999,999,999 still fits.
    const Case cases[] =
    {
        { "a range from JSON into its first frame", { FrameSeq(1) }, { { 1, G, 1 } }, "/a/b.0001.exr", { { 1, G, 1 } } },
        { "a range around a frame", { FrameSeq(5) }, { { 1, G, 1 } }, "/a/b.0001.exr", { { 1, G, 1 } } },
        { "a range over gaps", { { 1, 10, 1 }, { 20, 30, 1 } }, { { 1, G, 1 } }, "/a/b.0001.exr", { { 1, G, 1 } } },
        { "overlapping ranges", { { 1, G, 1 } }, { { G / 2, 3 * G, 1 } }, "/a/b.0001.exr", { { 1, 3 * G, 1 } } },
        { "a step run continued", { { 0, G, 2 } }, { { G + 2, 2 * G, 2 } }, "/a/b.0000.exr", { { 0, 2 * G, 2 } } },
        // The first frame of the range continues the single frame with a
        // step of its own; the next one starts a run of its own.
        { "a range far after a frame", { FrameSeq(1) }, { { G, 2 * G, 1 } }, "/a/b.0001.exr",
            { { 1, G, int(G - 1) }, { G + 1, 2 * G, 1 } } },
        { "a step run between frames", { FrameSeq(0), FrameSeq(3 * G) }, { { 2, 2 * G, 2 } }, "/a/b.0000.exr",
            { { 0, 2 * G, 2 }, FrameSeq(3 * G) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Path path = addedSeq(c.seq, c.other);
        EXPECT_EQ(path.get(), c.result);
        EXPECT_EQ(path.getSeq(), c.runs);
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
    }
}


// Each run used to be found by scanning every run of the list: 32,000 runs
// took some twelve seconds, and the time grew with the square of the runs.
// Merged in one sweep they take a few hundredths of a second; the bound lies
// far from both.
TEST(PathEdit, NormalizeSeqOfManyRunsTakesNoRescan)
{
    const int n = 32000;
    Runs pairs, reversed, overlapping, mixed;
    // Four shapes of list: pairs are in order and never touch (0 to 1, 3 to 4), reversed holds the
    // same ones backwards, overlapping has neighbours that interleave (0, 2, 4 and 3, 5, 7), and
    // mixed alternates two frames of step 3 with a single frame.
    for (int64_t i = 0; i < n; ++i)
    {
        pairs.push_back({ 3 * i, 3 * i + 1, 1 });
        overlapping.push_back({ 3 * i, 3 * i + 4, 2 });
        mixed.push_back(i % 2 ? FrameSeq(5 * i) : FrameSeq(5 * i, 5 * i + 3, 3));
    }
    reversed.assign(pairs.rbegin(), pairs.rend());
    // Pointers avoid copying the lists; an initializer list of Runs would hold a copy of each.
    for (const Runs* seq : { &pairs, &reversed, &overlapping, &mixed })
    {
        Path path("a.0001.exr");
        path.setSeq(*seq);
        // Only normalizeSeq is timed: setSeq comes before, and the expected runs are built after
        // the bound is checked. Those are worked out frame by frame, which is affordable because a
        // list names at most 3 * 32,000 = 96,000 frames.
        const double start = threadSeconds();
        path.normalizeSeq();
        EXPECT_LT(threadSeconds() - start, 1.0);
        EXPECT_EQ(path.getSeq(), toFrameSeq(toFrames(*seq)));
    }
}

// Runs of different steps that meet, and lists out of order, used to be
// merged frame by frame: a hundred million frames took some twenty seconds,
// 4e18 frames would take centuries. Merged as runs, each case takes well
// under a millisecond; the bound lies far from both.
TEST(PathEdit, AddSeqMergesRunsOfOtherStepsAsRuns)
{
    const int64_t M = 1000000;
    const int64_t G = 1000000000;
    // Leaves room for E + 1 below INT64_MAX, about 9.2e18. The rows at INT64_MIN and INT64_MAX put
    // runs right at the limits, where computing the frame after the last one would overflow.
    const int64_t E = 4000000000000000000;
    struct Case { std::string name; Runs seq; Runs other; Runs runs; };
    // Where the full range stops inside the even frames, frame G opens the second run: { 0, G - 1,
    // 1 } and { G, 2 * G, 2 }. For the same frames the normalizeSeq table expects G at the end of
    // the first run, so the two methods may group equal frames differently. In "halving the step",
    // 0, 6, 12 and 3, 9, 15 interleave into step 3.
    const Case cases[] =
    {
        { "a range into every other frame", { { 0, 100 * M, 2 } }, { { 1, 100 * M, 1 } }, { { 0, 100 * M, 1 } } },
        { "odd frames into even ones", { { 0, 20 * M, 2 } }, { { 1, 20 * M + 1, 2 } }, { { 0, 20 * M + 1, 1 } } },
        { "odd frames into even ones, 4e18", { { 0, E, 2 } }, { { 1, E + 1, 2 } }, { { 0, E + 1, 1 } } },
        { "from the smallest frame", { { INT64_MIN, INT64_MIN + E, 2 } }, { { INT64_MIN + 1, INT64_MIN + E + 1, 2 } },
            { { INT64_MIN, INT64_MIN + E + 1, 1 } } },
        { "up to the largest frame", { { INT64_MAX - E - 1, INT64_MAX - 1, 2 } }, { { INT64_MAX - E, INT64_MAX, 2 } },
            { { INT64_MAX - E - 1, INT64_MAX, 1 } } },
        // The range stops halfway: from there on the even frames alone.
        { "a range from JSON into every other frame", { { 0, 2 * G, 2 } }, { { 1, G, 1 } },
            { { 0, G - 1, 1 }, { G, 2 * G, 2 } } },
        { "a range through a sparse step", { { 0, 1000 * G, 999983 } }, { { 0, 1000 * G, 1 } }, { { 0, 1000 * G, 1 } } },
        { "halving the step", { { 0, 6000 * G, 6 } }, { { 3, 6000 * G, 6 } }, { { 0, 6000 * G, 3 } } },
        // Regrouping the first frame puts the list in order.
        { "a list out of order", { { 3 * G, 3 * G + 10, 1 }, { 0, 4 * G, 2 } }, { { 1, G + 1, 1 } },
            { { 0, G + 2, 1 }, { G + 4, 3 * G, 2 }, { 3 * G + 1, 3 * G + 10, 1 }, { 3 * G + 12, 4 * G, 2 } } },
        // Lists that stay out of order: the search for each frame still ends
        // between the same two runs over the whole stretch.
        { "frames a list out of order holds", { { 5 * G, 5 * G + 10, 1 }, { 0, 4 * G, 2 } }, { { 0, 4 * G, 2 } },
            { { 5 * G, 5 * G + 10, 1 }, { 0, 4 * G, 2 } } },
        { "frames that continue a list out of order", { { 5 * G, 5 * G + 10, 1 }, { 0, 10, 1 } }, { { 11, G, 1 } },
            { { 5 * G, 5 * G + 10, 1 }, { 0, G, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clock covers the whole helper, so building both paths counts as well.
        const double start = threadSeconds();
        const Path path = addedSeq(c.seq, c.other);
        EXPECT_LT(threadSeconds() - start, 1.0);
        EXPECT_EQ(path.getSeq(), c.runs);
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
    }
}
