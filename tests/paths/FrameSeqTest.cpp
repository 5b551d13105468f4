/*
 * Pins down the arithmetic of frame runs, each a start, an end and a step, where the end need not
 * be a frame the run holds. The tests turn frames into runs and back, print them, count them, find
 * gaps and add single frames. Most are tables whose rows go through one function, with the row's
 * input in the trace so a failure names it. Many rows sit at the limits of int64_t or of an int
 * step, where plain signed arithmetic would overflow.
 */
#include "PathTestUtil.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tl::file;
using paths_test::Runs;
using Range = tl::math::Range<int64_t>;

TEST(FrameSeq, Constructors)
{
    // Ends given in reverse are swapped, so a constructed run has its start at or below its end.
    EXPECT_EQ(FrameSeq(9, 1, 2), FrameSeq(1, 9, 2));
    EXPECT_EQ(FrameSeq(1, 9, 2).start, 1);
    EXPECT_EQ(FrameSeq(Range(10, 3), 4), FrameSeq(3, 10, 4));
    EXPECT_EQ(FrameSeq(7), FrameSeq(7, 7, 1));
    EXPECT_NE(FrameSeq(1, 9, 2), FrameSeq(1, 9, 3));
}

TEST(FrameSeq, ToString)
{
    struct Case { int64_t value; int padding; std::string text; };
    // Padding counts digits only and the sign comes on top: -5 at 4 is "-0005", five characters.
    // The magnitude of INT64_MIN has 19 digits and does not fit int64_t, so it cannot be had by
    // negating the value.
    const Case cases[] =
    {
        { 5, 4, "0005" },
        { -5, 4, "-0005" },
        { 12345, 3, "12345" },
        { 7, 0, "7" },
        { 7, -3, "7" },
        { 0, 0, "0" },
        { -10, 4, "-0010" },
        { INT64_MIN, 20, "-09223372036854775808" },
        { INT64_MAX, 0, "9223372036854775807" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toString(c.value, c.padding), c.text);
    }
}

TEST(FrameSeq, Labels)
{
    struct Case { Runs runs; int padding; std::string label; };
    // The step is printed only when it is not 1 and the run has more than one frame, so 7-7 with
    // step 3 is "7". The end is printed as stored: 1-10 with step 4 reads "001-010:4" although its
    // last frame is 9.
    const Case cases[] =
    {
        { { { 1, 10, 1 } }, 4, "0001-0010" },
        { { { 1, 9, 2 } }, 0, "1-9:2" },
        { { { 7, 7, 3 } }, 0, "7" },
        { { { 1, 10, 4 } }, 3, "001-010:4" },
        { { { -3, 2, 1 } }, 0, "-3-2" },
        { { { -3, 2, 1 } }, 2, "-03-02" },
        { { { 1, 3, 1 }, { 5, 9, 2 }, FrameSeq(10) }, 0, "1-3,5-9:2,10" },
        { {}, 4, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(getLabel(c.runs, c.padding), c.label);
    }
}

TEST(FrameSeq, ToFrameSeq)
{
    struct Case { std::vector<int64_t> frames; Runs runs; };
    // Frames are sorted and duplicates dropped, then grouped from the left, where the first gap
    // sets the step. For 1, 3, 4 the gap of 2 gives 1-3:2, and 4 is left alone even though 3-4
    // would also be a run.
    const Case cases[] =
    {
        { {}, {} },
        { { 3, 1, 2, 2 }, { { 1, 3, 1 } } },
        { { 5 }, { FrameSeq(5) } },
        { { 5, 100 }, { { 5, 100, 95 } } },
        { { 1, 3, 4 }, { { 1, 3, 2 }, FrameSeq(4) } },
        { { 1, 2, 3, 5, 7, 9, 10 }, { { 1, 3, 1 }, { 5, 9, 2 }, FrameSeq(10) } },
        { { -2, -1, 0, 1 }, { { -2, 1, 1 } } },
        // A gap wider than an int step starts a new run.
        { { 0, int64_t(INT_MAX) + 1 }, { FrameSeq(0), FrameSeq(int64_t(INT_MAX) + 1) } },
        { { 0, INT_MAX }, { { 0, INT_MAX, INT_MAX } } },
        { { INT64_MIN, INT64_MAX }, { FrameSeq(INT64_MIN), FrameSeq(INT64_MAX) } },
        { { INT64_MAX - 2, INT64_MAX - 1, INT64_MAX }, { { INT64_MAX - 2, INT64_MAX, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.frames));
        EXPECT_EQ(toFrameSeq(c.frames), c.runs);
    }
}

TEST(FrameSeq, ToFramesAndCount)
{
    struct Case { FrameSeq run; std::vector<int64_t> frames; };
    // The fields are set one by one because the constructor would put 5 and 1 in order, and no
    // inverted run would be tested.
    FrameSeq inverted;
    inverted.start = 5;
    inverted.end = 1;
    FrameSeq zeroStep;
    zeroStep.start = 1;
    zeroStep.end = 3;
    zeroStep.step = 0;
    // A step of 0 walks as 1, since it would otherwise never reach the end. From INT64_MAX - 4 by
    // 3 the walk must stop at INT64_MAX - 1, before another addition overflows.
    const Case cases[] =
    {
        { { 1, 10, 4 }, { 1, 5, 9 } },
        { { 1, 3, 1 }, { 1, 2, 3 } },
        { FrameSeq(7), { 7 } },
        { zeroStep, { 1, 2, 3 } },
        { inverted, {} },
        { { -4, 4, 4 }, { -4, 0, 4 } },
        { { INT64_MAX - 4, INT64_MAX, 3 }, { INT64_MAX - 4, INT64_MAX - 1 } },
        { { INT64_MAX - 1, INT64_MAX, 1 }, { INT64_MAX - 1, INT64_MAX } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.run));
        EXPECT_EQ(toFrames(c.run), c.frames);
        EXPECT_EQ(getFrameCount(c.run), static_cast<int64_t>(c.frames.size()));
    }
    // Lists are neither merged nor sorted here: frame 2 lies in both runs, so it appears twice and
    // counts twice.
    const Runs list = { { 1, 3, 1 }, { 2, 2, 1 } };
    EXPECT_EQ(toFrames(list), (std::vector<int64_t>{ 1, 2, 3, 2 }));
    EXPECT_EQ(getFrameCount(list), 4);
}

TEST(FrameSeq, Missing)
{
    struct Case { Runs runs; std::optional<Range> range; Runs missing; };
    // Without a range, the search spans the lowest to the highest frame of the runs, which may
    // overlap or be out of order. Neighbouring missing frames are joined only at step 1, so 1-9:2
    // yields four single frames and not 2-8:2. A range clips the runs: of 0-20:5 only frame 5 lies
    // in 1-8, leaving 1-4 and 6-8.
    const Case cases[] =
    {
        { { { 1, 3, 1 }, { 7, 9, 1 } }, {}, { { 4, 6, 1 } } },
        { { { 1, 9, 2 } }, {}, { FrameSeq(2), FrameSeq(4), FrameSeq(6), FrameSeq(8) } },
        { { { 1, 3, 1 } }, {}, {} },
        { {}, {}, {} },
        { { { 7, 9, 1 }, { 1, 3, 1 } }, {}, { { 4, 6, 1 } } },
        { { { 1, 5, 1 }, { 3, 8, 1 }, FrameSeq(10) }, {}, { FrameSeq(9) } },
        { { { 3, 5, 1 } }, Range(1, 8), { { 1, 2, 1 }, { 6, 8, 1 } } },
        { {}, Range(1, 8), { { 1, 8, 1 } } },
        { { { 0, 20, 1 } }, Range(1, 8), {} },
        { { { 0, 20, 5 } }, Range(1, 8), { { 1, 4, 1 }, { 6, 8, 1 } } },
        { { { -10, -5, 1 }, { 20, 30, 1 } }, Range(1, 8), { { 1, 8, 1 } } },
        { { FrameSeq(INT64_MIN) }, Range(INT64_MIN, INT64_MIN + 2), { { INT64_MIN + 1, INT64_MIN + 2, 1 } } },
        { { FrameSeq(INT64_MAX) }, Range(INT64_MAX - 2, INT64_MAX), { { INT64_MAX - 2, INT64_MAX - 1, 1 } } },
        { { FrameSeq(INT64_MIN), FrameSeq(INT64_MAX) }, {}, { { INT64_MIN + 1, INT64_MAX - 1, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.runs));
        EXPECT_EQ(c.range ? getMissing(c.runs, *c.range) : getMissing(c.runs), c.missing);
    }
}

TEST(FrameSeq, AddFrame)
{
    struct Case { Runs runs; int64_t frame; Runs result; };
    // A frame that falls between those of a stepped run splits it: 4 added to 1-9:2 gives 1, 3, 4,
    // 5, 7, 9, regrouped as 1-3:2, 4-5 and 7-9:2. A frame that fits both neighbours joins them, as
    // 11 does for 1-9:2 and 13. A lone frame has no step yet, so 5 and 8 become 5-8:3.
    const Case cases[] =
    {
        { {}, 5, { FrameSeq(5) } },
        { { { 1, 3, 1 } }, 2, { { 1, 3, 1 } } },
        { { { 1, 3, 1 } }, 4, { { 1, 4, 1 } } },
        { { { 1, 3, 1 }, { 5, 7, 1 } }, 4, { { 1, 7, 1 } } },
        { { FrameSeq(5) }, 8, { { 5, 8, 3 } } },
        { { FrameSeq(10) }, 7, { { 7, 10, 3 } } },
        { { { 10, 12, 1 } }, 9, { { 9, 12, 1 } } },
        { { { 1, 3, 1 }, { 10, 12, 1 } }, 6, { { 1, 3, 1 }, FrameSeq(6), { 10, 12, 1 } } },
        { { { 1, 9, 2 } }, 4, { { 1, 3, 2 }, { 4, 5, 1 }, { 7, 9, 2 } } },
        { { { 1, 9, 2 } }, 11, { { 1, 11, 2 } } },
        { { { 1, 9, 2 } }, -1, { { -1, 9, 2 } } },
        { { { 1, 9, 2 }, FrameSeq(13) }, 11, { { 1, 13, 2 } } },
        { { { 1, 3, 1 }, { 5, 9, 2 } }, 4, { { 1, 4, 1 }, { 5, 9, 2 } } },
        // An end off the step grid: continue from the last frame held.
        { { { 1, 10, 4 } }, 14, { { 1, 10, 4 }, FrameSeq(14) } },
        { { { 1, 10, 4 } }, 13, { { 1, 13, 4 } } },
        { { { 1, 10, 4 } }, 10, { { 1, 9, 4 }, FrameSeq(10) } },
        // Gaps wider than an int step never become a step.
        { { FrameSeq(0) }, int64_t(INT_MAX) + 1, { FrameSeq(0), FrameSeq(int64_t(INT_MAX) + 1) } },
        { { FrameSeq(int64_t(INT_MAX) + 1) }, 0, { FrameSeq(0), FrameSeq(int64_t(INT_MAX) + 1) } },
        { { FrameSeq(INT64_MIN) }, INT64_MAX, { FrameSeq(INT64_MIN), FrameSeq(INT64_MAX) } },
        { { FrameSeq(0) }, INT_MAX, { { 0, INT_MAX, INT_MAX } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.runs) + " + " + std::to_string(c.frame));
        // addFrame edits the list in place, so each row works on a copy.
        Runs runs = c.runs;
        addFrame(runs, c.frame);
        EXPECT_EQ(runs, c.result);
    }
}

TEST(FrameSeq, AddFrameOffGridKeepsFrames)
{
    // The stored end 10 plus the step is 14, but the last frame held is 9. Stretching the run to
    // 1-14:4 would hold 1, 5, 9, 13 and lose the frame just added.
    Runs runs = { { 1, 10, 4 } };
    addFrame(runs, 14);
    EXPECT_EQ(toFrames(runs), (std::vector<int64_t>{ 1, 5, 9, 14 }));
}

TEST(FrameSeq, CountOfInvertedRunIsZero)
{
    FrameSeq run;
    run.start = 10;
    run.end = 1;
    run.step = 3;
    EXPECT_EQ(getFrameCount(run), 0);
    // The inverted run must add nothing; a raw (1 - 10) / 3 + 1 is -2 and would pull the total
    // down to 1.
    EXPECT_EQ(getFrameCount(Runs{ run, { 1, 3, 1 } }), 3);
}

TEST(FrameSeq, CountNearTheLimitsIsNeverNegative)
{
    // Counts beyond int64_t stop at its largest value instead of wrapping.
    struct Case { Runs runs; int64_t count; };
    // Some rows land exactly on the limit and others just past it. From INT64_MIN + 2 by 2 there
    // are 2^63 - 1 frames, which still fits, while starting at INT64_MIN gives 2^63, one too many.
    // The last two rows reach the limit through the sum of two runs.
    const Case cases[] =
    {
        { { { 1, INT64_MAX, 1 } }, INT64_MAX },
        { { { 0, INT64_MAX, 1 } }, INT64_MAX },
        { { { INT64_MIN, 0, 1 } }, INT64_MAX },
        { { { INT64_MIN, INT64_MAX, 1 } }, INT64_MAX },
        { { { INT64_MIN, INT64_MAX, 2 } }, INT64_MAX },
        { { { INT64_MIN + 2, INT64_MAX, 2 } }, INT64_MAX },
        { { { INT64_MIN + 2, INT64_MAX, 4 } }, int64_t(1) << 62 },
        { { { 1, INT64_MAX, 1 }, { 1, INT64_MAX, 1 } }, INT64_MAX },
        { { { 1, INT64_MAX - 1, 1 }, FrameSeq(0) }, INT64_MAX },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.runs));
        EXPECT_EQ(getFrameCount(c.runs), c.count);
        // Single runs also go through the overload for one run, which has to stop at the limit by
        // itself.
        if (1 == c.runs.size())
        {
            EXPECT_EQ(getFrameCount(c.runs.front()), c.count);
        }
    }
}

TEST(FrameSeq, Range)
{
    // The range uses stored ends, not held frames: 1-20 with step 7 holds 1, 8 and 15, yet ends at
    // 20.
    EXPECT_EQ(getRange({ { 5, 9, 1 }, { 1, 2, 1 } }), Range(1, 9));
    EXPECT_EQ(getRange({ { 1, 20, 7 } }), Range(1, 20));
    EXPECT_FALSE(getRange({}).has_value());
}
