/*
 * Random inputs drive the path parser and the frame run functions, and a simpler route to the same
 * answer judges the results: parts joined back into text, a std::set of frames, or runs expanded
 * to frames and then added or regrouped. The generators build texts, single runs and lists of
 * runs; the helpers work out the expected side; the tests compare the two. Each test seeds its own
 * engine with a constant, so one build meets the same inputs every time and no state passes
 * between tests.
 */
#include "PathTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

using namespace tl::file;
using namespace paths_test;

namespace
{
    // Every character the parser gives a meaning to, and some it does not.
    const std::string alphabet = "/\\:.?%d#-_0123456789aCx\xc3\xa9";

    std::string randomText(std::mt19937& rng)
    {
        // Length 0 is drawn too, so the empty text is among the inputs.
        std::uniform_int_distribution<size_t> length(0, 24);
        // Both ends of the distribution are inclusive, hence the - 1. Bytes are picked one at a
        // time, so the two-byte sequence that ends the alphabet can arrive split or reversed.
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        std::string out;
        const size_t n = length(rng);
        for (size_t i = 0; i < n; ++i)
            out += alphabet[pick(rng)];
        return out;
    }

    std::string join(const Path& path)
    {
        // Nothing is put between the parts, so each separator has to be held by one of them for
        // the text to come back whole.
        const Parts p = partsOf(path);
        return p.protocol + p.directory + p.baseName + p.number + p.suffix + p.extension + p.request;
    }

    // The ASSERT macros return only from this function, which must therefore be void; a caller in
    // a loop has to test HasFatalFailure() itself to stop.
    void checkRuns(const Runs& runs, const std::set<int64_t>& frames)
    {
        for (size_t i = 0; i < runs.size(); ++i)
        {
            ASSERT_LE(runs[i].start, runs[i].end) << i;
            if (i > 0)
            {
                // Strictly less: {1, 3} followed by {3, 5} fails because 3 is in both, while {1,
                // 3} followed by {4, 6} passes. Whether neighbouring runs should have been joined
                // is not checked here.
                ASSERT_LT(runs[i - 1].end, runs[i].start) << "runs " << i - 1 << " and " << i;
            }
        }
        const std::vector<int64_t> held = toFrames(runs);
        ASSERT_EQ(std::set<int64_t>(held.begin(), held.end()), frames);
        // The set above swallows repeats, so only the sizes can show a frame that two runs share.
        ASSERT_EQ(held.size(), frames.size()) << "a frame is held twice";
        ASSERT_EQ(getFrameCount(runs), static_cast<int64_t>(frames.size()));
    }
}

TEST(PathProperty, PartsJoinBackToTheText)
{
    // A draw added, removed or moved in the loop changes the inputs that follow it, here and in
    // the other tests.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<size_t> digits(0, 10);
    std::bernoulli_distribution negative(0.5);
    for (int i = 0; i < 100000; ++i)
    {
        const std::string text = randomText(rng);
        // The digit limit starts at 0, so numbers are also parsed with no digits allowed.
        const PathOptions opts = options(negative(rng), digits(rng));
        const Path path(text, opts);
        ASSERT_EQ(join(path), text) << "text \"" << text << "\"";
        // Only the request is appended, so getFileName(true) must bring the protocol and directory
        // with it.
        ASSERT_EQ(path.getFileName(true) + path.getRequest(), text) << "text \"" << text << "\"";

        // A frame is only derived from a number that is not a pattern.
        const std::string number = path.getNumber();
        // The condition groups as (empty or wildcard) ? 0 : 1, so a plain number gives exactly one
        // run.
        const size_t runs = number.empty() || path.hasSeqWildcard() ? 0 : 1;
        ASSERT_EQ(path.getSeq().size(), runs) << "text \"" << text << "\"";
        // The extra character is for a minus sign: with a limit of 4 digits, "-1000" is five
        // characters long.
        ASSERT_LE(number.size(), opts.seqMaxDigits + 1) << "text \"" << text << "\"";
    }
}

TEST(PathProperty, EditsKeepTheTextWhole)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> which(0, 8);
    std::uniform_int_distribution<int> padding(-1, 6);
    for (int i = 0; i < 20000; ++i)
    {
        Path path(randomText(rng));
        // substr(0, 4) is valid on an empty text as well, so a setter may be given "" and thereby
        // clear its part. Pieces can also hold separators that belong to other parts.
        const std::string piece = randomText(rng).substr(0, 4);
        switch (which(rng))
        {
        case 0: path.setProtocol(piece); break;
        case 1: path.setDirectory(piece); break;
        case 2: path.setBaseName(piece); break;
        case 3: path.setNumber(piece); break;
        case 4: path.setSuffix(piece); break;
        case 5: path.setExtension(piece); break;
        case 6: path.setRequest(piece); break;
        case 7: path.setFileName(piece); break;
        // Takes the remaining value, 8. The padding drawn runs from -1 to 6, so one below zero is
        // included.
        default: path.setPadding(padding(rng)); break;
        }
        // The piece itself is not looked for: it may be split differently once in the path. What
        // must hold is that the parts still add up to the stored text.
        ASSERT_EQ(join(path), path.get());
        // The range is kept in step with the runs by whichever setter ran, even one that adds or
        // removes the number.
        ASSERT_EQ(path.getFrames(), getRange(path.getSeq()));
    }
}

TEST(FrameSeqProperty, AddedFramesGiveSortedDisjointRuns)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<int64_t> near(-30, 30);
    std::uniform_int_distribution<int> spread(0, 3);
    // The distance between the outer values does not fit in int64_t, and many of the gaps do not
    // fit in an int step, so a plain subtraction or a narrowed step would show up here.
    const int64_t wide[] = { INT64_MIN, INT64_MIN + 1, -int64_t(INT_MAX) - 2, 0, 1, INT_MAX,
        int64_t(INT_MAX) + 1, int64_t(INT_MAX) * 3, INT64_MAX - 1, INT64_MAX };
    std::uniform_int_distribution<size_t> pickWide(0, std::size(wide) - 1);
    for (int i = 0; i < 20000; ++i)
    {
        // Mostly small frames (many repeats and neighbours), some with
        // strides, some far apart near the limits.
        const int mode = spread(rng);
        std::vector<int64_t> frames;
        const int n = count(rng);
        for (int j = 0; j < n; ++j)
        {
            switch (mode)
            {
            case 0: frames.push_back(near(rng)); break;
            case 1: frames.push_back(near(rng) * 3); break;
            case 2: frames.push_back(wide[pickWide(rng)]); break;
            // Factors 1 to 4 in turn mix several strides in one list.
            default: frames.push_back(near(rng) * (j % 4 + 1)); break;
            }
        }
        Runs runs;
        std::set<int64_t> added;
        for (int64_t frame : frames)
        {
            addFrame(runs, frame);
            added.insert(frame);
        }
        SCOPED_TRACE(::testing::PrintToString(frames));
        checkRuns(runs, added);
        if (::testing::Test::HasFatalFailure())
            return;

        // Regrouping the same frames at once gives the same set.
        checkRuns(toFrameSeq(frames), added);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(FrameSeqProperty, FramesAddedToAStepRunKeepEveryFrame)
{
    // Runs given from outside may end off their step grid.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int64_t> frame(-40, 40);
    std::uniform_int_distribution<int> step(0, 6);
    std::uniform_int_distribution<int> count(1, 12);
    for (int i = 0; i < 20000; ++i)
    {
        // The ends are drawn independently, so end can lie below start, and the step can be 0.
        // toFrames decides which frames such a seed holds, and those become the expected set.
        const FrameSeq seed(frame(rng), frame(rng), step(rng));
        Runs runs = { seed };
        const std::vector<int64_t> seedFrames = toFrames(seed);
        std::set<int64_t> expected(seedFrames.begin(), seedFrames.end());
        std::vector<int64_t> added;
        const int n = count(rng);
        for (int j = 0; j < n; ++j)
        {
            added.push_back(frame(rng));
            addFrame(runs, added.back());
            expected.insert(added.back());
        }
        SCOPED_TRACE(::testing::PrintToString(seed) + " + " + ::testing::PrintToString(added));
        checkRuns(runs, expected);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

namespace
{
    // Small runs of every shape: stepped, negative, inverted, steps below 2.
    FrameSeq randomRun(std::mt19937& rng)
    {
        std::uniform_int_distribution<int64_t> start(-30, 30);
        // A negative length puts the end up to 4 frames before the start.
        std::uniform_int_distribution<int64_t> length(-4, 30);
        std::uniform_int_distribution<int> step(-1, 7);
        FrameSeq run;
        run.start = start(rng);
        run.end = run.start + length(rng);
        run.step = step(rng);
        return run;
    }

    // Runs near the limits of int64_t and with gaps wider than an int step,
    // each holding only a few frames.
    FrameSeq randomWideRun(std::mt19937& rng)
    {
        const int64_t at[] = { INT64_MIN, INT64_MIN + 3, -int64_t(INT_MAX) - 2, -1, 0, 1, INT_MAX,
            int64_t(INT_MAX) + 1, int64_t(INT_MAX) * 3, INT64_MAX - 9, INT64_MAX - 1 };
        const int steps[] = { 1, 2, 3, INT_MAX / 2, INT_MAX };
        std::uniform_int_distribution<size_t> pickAt(0, std::size(at) - 1);
        std::uniform_int_distribution<size_t> pickStep(0, std::size(steps) - 1);
        std::uniform_int_distribution<int64_t> count(0, 4);
        FrameSeq run;
        run.start = at[pickAt(rng)];
        run.step = steps[pickStep(rng)];
        // The subtraction is done unsigned because from INT64_MIN the distance is 2^64 - 1, which
        // would overflow int64_t.
        const uint64_t room = static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(run.start);
        // Capping at room keeps the end at or below INT64_MAX. From INT64_MAX - 9 with step 3 and
        // count 4, the 12 wanted is cut to 9 and the end is INT64_MAX. The product is at most 4 *
        // INT_MAX, so the cast back is exact.
        run.end = run.start + static_cast<int64_t>(
            std::min<uint64_t>(room, static_cast<uint64_t>(count(rng)) * static_cast<uint64_t>(run.step)));
        return run;
    }

    // A list as addFrame builds it, as toFrameSeq builds it, or as a caller
    // may hand it over: unsorted, overlapping, inverted.
    Runs randomList(std::mt19937& rng)
    {
        std::uniform_int_distribution<int> mode(0, 4);
        std::uniform_int_distribution<int> count(0, 5);
        Runs out;
        // Zero runs are possible, so each mode can also return an empty list.
        const int n = count(rng);
        switch (mode(rng))
        {
        case 0:
            for (int i = 0; i < n; ++i)
                for (int64_t frame : toFrames(randomRun(rng)))
                    addFrame(out, frame);
            break;
        case 1:
        {
            std::vector<int64_t> frames;
            for (int i = 0; i < n; ++i)
            {
                const auto more = toFrames(randomRun(rng));
                frames.insert(frames.end(), more.begin(), more.end());
            }
            out = toFrameSeq(frames);
            break;
        }
        case 2:
            for (int i = 0; i < n; ++i)
                for (int64_t frame : toFrames(randomWideRun(rng)))
                    addFrame(out, frame);
            break;
        case 3:
            for (int i = 0; i < n; ++i)
                out.push_back(randomWideRun(rng));
            break;
        default:
            for (int i = 0; i < n; ++i)
                out.push_back(randomRun(rng));
            break;
        }
        return out;
    }

    // The rule itself: every frame of the runs, in order, through addFrame.
    Runs addFrameByFrame(Runs list, const Runs& runs)
    {
        // The list was passed by value, so the caller can hand the same one to addRunByRun and
        // both start from equal runs.
        for (const auto& run : runs)
            for (int64_t frame : toFrames(run))
                addFrame(list, frame);
        return list;
    }

    // The same through addFrames, a run at a time.
    Runs addRunByRun(Runs list, const Runs& runs)
    {
        for (const auto& run : runs)
            addFrames(list, run);
        return list;
    }
}

TEST(FrameSeqProperty, AddingRunsMatchesAddingEachFrame)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> count(1, 3);
    std::bernoulli_distribution wide(0.2);
    for (int i = 0; i < 50000; ++i)
    {
        const Runs list = randomList(rng);
        Runs added;
        const int n = count(rng);
        for (int j = 0; j < n; ++j)
            added.push_back(wide(rng) ? randomWideRun(rng) : randomRun(rng));

        // Runs are compared, not just frames: {1, 6} against {1, 3} and {4, 6} fails although both
        // hold the same frames.
        ASSERT_EQ(addRunByRun(list, added), addFrameByFrame(list, added))
            << ::testing::PrintToString(list) << " + " << ::testing::PrintToString(added);
    }
}

TEST(FrameSeqProperty, MergingRunsMatchesRegroupingTheirFrames)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 50000; ++i)
    {
        const Runs list = randomList(rng);
        // Expanding and regrouping is the reference, so the merge must also agree on lists that
        // are empty, unsorted or inverted.
        ASSERT_EQ(mergeFrameSeq(list), toFrameSeq(toFrames(list))) << ::testing::PrintToString(list);
    }
}

namespace
{
    // Stepped runs that overlap over hundreds of frames, so that their
    // frames repeat a pattern many times over (steps 2 to 6 repeat within 60
    // frames), sometimes with a run of step 1 or a lone frame among them.
    Runs randomOverlap(std::mt19937& rng)
    {
        std::uniform_int_distribution<int> count(2, 4);
        std::uniform_int_distribution<int64_t> start(-50, 50);
        std::uniform_int_distribution<int64_t> length(0, 600);
        std::uniform_int_distribution<int> step(1, 6);
        Runs out;
        const int n = count(rng);
        for (int i = 0; i < n; ++i)
        {
            // Starts lie within 100 frames of each other while lengths reach 600, which makes long
            // overlaps common.
            const int64_t a = start(rng);
            out.emplace_back(a, a + length(rng), step(rng));
        }
        return out;
    }
}

TEST(FrameSeqProperty, MergingOverlappingStepsMatchesRegroupingTheirFrames)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i)
    {
        const Runs list = randomOverlap(rng);
        ASSERT_EQ(mergeFrameSeq(list), toFrameSeq(toFrames(list))) << ::testing::PrintToString(list);
    }
}

TEST(FrameSeqProperty, AddingLongRunsOfOtherStepsMatchesAddingEachFrame)
{
    // Runs that meet over hundreds of frames with steps of their own, into
    // a list in order (as addFrame or toFrameSeq leave it) or as given.
    std::mt19937 rng(314);
    std::uniform_int_distribution<int> mode(0, 2);
    for (int i = 0; i < 5000; ++i)
    {
        const Runs given = randomOverlap(rng);
        Runs list;
        switch (mode(rng))
        {
        case 0: list = toFrameSeq(toFrames(given)); break;
        // Starts from an empty list, so the runs take the shape that adding one frame at a time
        // gives.
        case 1: list = addFrameByFrame({}, given); break;
        default: list = given; break;
        }
        const Runs added = randomOverlap(rng);
        ASSERT_EQ(addRunByRun(list, added), addFrameByFrame(list, added))
            << ::testing::PrintToString(list) << " + " << ::testing::PrintToString(added);
    }
}

TEST(PathProperty, AddSeqAndNormalizeSeqFollowTheFrames)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> count(0, 3);
    for (int i = 0; i < 20000; ++i)
    {
        const Runs seq = randomList(rng);
        Runs otherSeq;
        const int n = count(rng);
        for (int j = 0; j < n; ++j)
            otherSeq.push_back(randomRun(rng));
        SCOPED_TRACE(::testing::PrintToString(seq) + " + " + ::testing::PrintToString(otherSeq));

        Path path("/a/s.0001.exr");
        path.setSeq(seq);
        Path other("/a/s.0002.exr");
        other.setSeq(otherSeq);
        // The numbers differ but the rest of the name and the padding match, so the paths are of
        // one sequence and addSeq must accept, even when otherSeq is empty.
        ASSERT_TRUE(path.addSeq(other));
        // With no runs to add this returns seq as it was, unsorted or not, so addSeq may not tidy
        // the list in that case.
        const Runs expected = addFrameByFrame(seq, otherSeq);
        ASSERT_EQ(path.getSeq(), expected);
        ASSERT_EQ(path.getFrames(), getRange(expected));

        Path normalized("/a/s.0001.exr");
        normalized.setSeq(seq);
        normalized.normalizeSeq();
        // A list of fewer than two runs must come back untouched, even if its run is inverted or
        // has a step below 1; longer lists are regrouped from their frames.
        ASSERT_EQ(normalized.getSeq(), seq.size() < 2 ? seq : toFrameSeq(toFrames(seq)));
        ASSERT_EQ(normalized.getFrames(), getRange(normalized.getSeq()));
    }
}
