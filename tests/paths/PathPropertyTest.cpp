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
        std::uniform_int_distribution<size_t> length(0, 24);
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        std::string out;
        const size_t n = length(rng);
        for (size_t i = 0; i < n; ++i)
            out += alphabet[pick(rng)];
        return out;
    }

    std::string join(const Path& path)
    {
        const Parts p = partsOf(path);
        return p.protocol + p.directory + p.baseName + p.number + p.suffix + p.extension + p.request;
    }

    void checkRuns(const Runs& runs, const std::set<int64_t>& frames)
    {
        for (size_t i = 0; i < runs.size(); ++i)
        {
            ASSERT_LE(runs[i].start, runs[i].end) << i;
            if (i > 0)
            {
                ASSERT_LT(runs[i - 1].end, runs[i].start) << "runs " << i - 1 << " and " << i;
            }
        }
        const std::vector<int64_t> held = toFrames(runs);
        ASSERT_EQ(std::set<int64_t>(held.begin(), held.end()), frames);
        ASSERT_EQ(held.size(), frames.size()) << "a frame is held twice";
        ASSERT_EQ(getFrameCount(runs), static_cast<int64_t>(frames.size()));
    }
}

TEST(PathProperty, PartsJoinBackToTheText)
{
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<size_t> digits(0, 10);
    std::bernoulli_distribution negative(0.5);
    for (int i = 0; i < 100000; ++i)
    {
        const std::string text = randomText(rng);
        const PathOptions opts = options(negative(rng), digits(rng));
        const Path path(text, opts);
        ASSERT_EQ(join(path), text) << "text \"" << text << "\"";
        ASSERT_EQ(path.getFileName(true) + path.getRequest(), text) << "text \"" << text << "\"";

        // A frame is only derived from a number that is not a pattern.
        const std::string number = path.getNumber();
        const size_t runs = number.empty() || path.hasSeqWildcard() ? 0 : 1;
        ASSERT_EQ(path.getSeq().size(), runs) << "text \"" << text << "\"";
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
        default: path.setPadding(padding(rng)); break;
        }
        ASSERT_EQ(join(path), path.get());
        ASSERT_EQ(path.getFrames(), getRange(path.getSeq()));
    }
}

TEST(FrameSeqProperty, AddedFramesGiveSortedDisjointRuns)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<int64_t> near(-30, 30);
    std::uniform_int_distribution<int> spread(0, 3);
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
