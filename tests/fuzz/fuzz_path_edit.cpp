// A parsed path edited by a random series of setters and sequence operations.
// After each step: the text is the old parts joined with one replaced, the
// parts cover the text, the frames follow the runs, and what the operation
// must keep is kept; merged runs are those the frame-by-frame rule gives.

#include "PathCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
    using tl::file::FrameSeq;
    using tl::file::Path;
    using tl::file::PathOptions;

    // A snapshot of the seven parts as separate strings, which stays as it was when the path is
    // edited afterwards. Replacing one member and joining gives the text a setter should produce.
    struct Parts
    {
        std::string protocol, directory, baseName, number, suffix, extension, request;

        explicit Parts(const Path& p) :
            protocol(p.getProtocol()),
            directory(p.getDirectory()),
            baseName(p.getBaseName()),
            number(p.getNumber()),
            suffix(p.getSuffix()),
            extension(p.getExtension()),
            request(p.getRequest())
        {}

        std::string join() const
        {
            // This order must match fuzz::joinParts, or the expected texts would differ from the
            // path's own.
            return protocol + directory + baseName + number + suffix + extension + request;
        }
    };

    // A printf width is the padding whatever its size, and merging paths
    // writes the first frame at that padding: a width of a billion makes a
    // number a billion characters long, which only costs time and memory (and
    // the run its time limit). Inputs that reach such a width end there.
    constexpr int kWidestPadding = 4096;

    // The order of these reads decides what each input byte means, so changing it changes what
    // saved inputs do. A digit limit of 0 is possible; checkParts then accepts only an empty
    // number.
    PathOptions makeOptions(FuzzedDataProvider& in)
    {
        PathOptions options;
        options.seqNegative = in.ConsumeBool();
        options.seqMaxDigits = in.ConsumeIntegralInRange<size_t>(0, 12);
        return options;
    }

    // The padding the parser leaves after reading `number`, starting from `before`.
    int expectedPadding(const std::string& number, bool negative, int before)
    {
        if (number.empty())
            return before;
        int padding = before;
        // A leading zero or '#' makes the length the padding: "0042" gives 4 and "###" gives 3. A
        // number such as "42" keeps the previous padding.
        if ('0' == number[0] || '#' == number[0])
        {
            padding = static_cast<int>(number.size());
        }
        else if ('%' == number[0])
        {
            // "%d" has no width and gives 0; "%04d" has "04" between its ends and gives 4. Up to
            // nine digits always fit an int, so stoi cannot throw.
            if (number.size() < 3)
                padding = 0;
            else if (number.size() - 2 <= 9)
                padding = std::stoi(number.substr(1, number.size() - 2));
            else
                padding = INT_MIN; // beyond an int: not checked
        }
        // The sign is not counted: "-0042" has five characters and gives 4. Without negative
        // numbers enabled this form leaves the padding alone.
        if (negative && number.size() >= 2 && '-' == number[0] && '0' == number[1])
            padding = static_cast<int>(number.size() - 1);
        return padding;
    }

    void checkPadding(const Path& p, int before)
    {
        // INT_MIN marks a width too large to predict, and then no comparison is made.
        const int expected = expectedPadding(p.getNumber(), p.getOptions().seqNegative, before);
        if (expected != INT_MIN)
            FUZZ_CHECK_EQ(p.getPadding(), expected);
    }

    // atoi() of the number as the padding setter reads it, when it fits.
    bool atoiValue(const std::string& number, int& value)
    {
        size_t i = !number.empty() && '-' == number[0] ? 1 : 0;
        size_t digits = 0;
        while (i + digits < number.size() && fuzz::isDigit(number[i + digits]))
            ++digits;
        // Above nine digits the value might not fit an int, so the caller is told that it is
        // unknown. "-12ab" gives -12, and a number without leading digits, such as "###", gives 0.
        if (digits > 9)
            return false;
        value = digits ? std::stoi(number.substr(i, digits)) : 0;
        if (1 == i)
            value = -value;
        return true;
    }

    std::vector<FrameSeq> makeRuns(FuzzedDataProvider& in)
    {
        // Up to four runs, which may overlap or come in any order. The end is never below the
        // start, while the third argument may be zero or negative.
        std::vector<FrameSeq> runs;
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, 4);
        for (size_t i = 0; i < count; ++i)
        {
            const int64_t start = in.ConsumeIntegralInRange<int64_t>(-1000, 1000);
            const int64_t end = start + in.ConsumeIntegralInRange<int64_t>(0, 200);
            runs.push_back(FrameSeq(start, end, in.ConsumeIntegralInRange<int>(-2, 7)));
        }
        return runs;
    }

    std::set<int64_t> frameSet(const std::vector<FrameSeq>& runs)
    {
        // The set drops repeats and order, so overlapping runs compare by the frames they cover.
        const auto frames = tl::file::toFrames(runs);
        return std::set<int64_t>(frames.begin(), frames.end());
    }

    bool contains(const std::set<int64_t>& all, const std::set<int64_t>& some)
    {
        // std::includes needs both ranges sorted, which std::set guarantees.
        return std::includes(all.begin(), all.end(), some.begin(), some.end());
    }

    // Frame sets are only compared while they stay small.
    int64_t frameCount(const std::vector<FrameSeq>& runs)
    {
        return tl::file::getFrameCount(runs);
    }

    // The runs merged the slow way: each frame of the other runs in turn.
    std::vector<FrameSeq> addEachFrame(std::vector<FrameSeq> list, const std::vector<FrameSeq>& other)
    {
        // The list was taken by value, so the caller's runs stay as they were while frames are
        // added to this copy.
        for (const auto& run : other)
            for (int64_t frame : tl::file::toFrames(run))
                tl::file::addFrame(list, frame);
        return list;
    }

    void checkUnchangedSeq(const Path& p, const std::vector<FrameSeq>& seq)
    {
        FUZZ_CHECK(p.getSeq() == seq);
        FUZZ_CHECK(p.getFrames() == tl::file::getRange(seq));
    }

    // A text setter: the text is the parts joined with one replaced.
    template <typename Set>
    void textSetter(Path& p, const std::string& expected, Set set, bool keepSeq)
    {
        // Runs and padding are copied before the setter runs, because the checks below compare
        // with the earlier state.
        const auto seq = p.getSeq();
        const int padding = p.getPadding();
        set();
        // Only the joined text is predicted, as the parts may be divided anew: a base name set to
        // "a/b" cannot stay whole, since checkParts allows no separator in the file name.
        FUZZ_CHECK_EQ(p.get(), expected);
        fuzz::checkParts(p);
        checkPadding(p, padding);
        if (keepSeq)
            checkUnchangedSeq(p, seq);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const PathOptions options = makeOptions(in);
    Path p(in.ConsumeRandomLengthString(256), options);
    fuzz::checkParts(p);

    // An input ends after 24 steps or when its bytes are used up, whichever comes first.
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step)
    {
        // The width is tested before each operation, because the previous step may have set it and
        // a merge would write a number that long.
        if (p.getPadding() > kWidestPadding)
            return 0;
        Parts before(p);
        const int op = in.ConsumeIntegralInRange<int>(0, 14);
        // Text is taken only for the operations that use it, which leaves the bytes to the others
        // for their own arguments.
        const std::string t = op <= 7 || 11 == op ? in.ConsumeRandomLengthString(64) : std::string();
        switch (op)
        {
        case 0: { Parts e = before; e.protocol = t; textSetter(p, e.join(), [&] { p.setProtocol(t); }, true); break; }
        case 1: { Parts e = before; e.directory = t; textSetter(p, e.join(), [&] { p.setDirectory(t); }, true); break; }
        case 2: { Parts e = before; e.baseName = t; textSetter(p, e.join(), [&] { p.setBaseName(t); }, true); break; }
        case 4: { Parts e = before; e.suffix = t; textSetter(p, e.join(), [&] { p.setSuffix(t); }, true); break; }
        case 5: { Parts e = before; e.extension = t; textSetter(p, e.join(), [&] { p.setExtension(t); }, true); break; }
        case 6: { Parts e = before; e.request = t; textSetter(p, e.join(), [&] { p.setRequest(t); }, true); break; }
        case 7:
        {
            // The file name stands for base name, number, suffix and extension together; protocol,
            // directory and request must survive.
            const std::string expected = before.protocol + before.directory + t + before.request;
            textSetter(p, expected, [&] { p.setFileName(t); }, true);
            break;
        }
        case 3:
        {
            const auto seq = p.getSeq();
            Parts e = before;
            e.number = t;
            textSetter(p, e.join(), [&] { p.setNumber(t); }, false);
            // The frames follow a frame number; otherwise they stay.
            const std::string number = p.getNumber();
            int64_t value = 0;
            // The number is read back from the path, as the text given may have been divided
            // differently. "0042" must leave the single run 42 to 42. For a '%' form, or more than
            // 18 digits, nothing is claimed about the runs.
            if (number.empty() || '#' == number[0])
                checkUnchangedSeq(p, seq);
            else if ('%' != number[0] && fuzz::numberValue(number, value))
                checkUnchangedSeq(p, { FrameSeq(value, value, 1) });
            break;
        }
        case 8:
        {
            const int padding = in.ConsumeIntegralInRange<int>(-3, 12);
            const auto seq = p.getSeq();
            int value = 0;
            // With more than nine digits the value is unknown and the exact text is not predicted;
            // shape, runs and padding are still checked.
            const bool known = before.number.empty() || atoiValue(before.number, value);
            p.setPadding(padding);
            fuzz::checkParts(p);
            checkUnchangedSeq(p, seq);
            if (known)
            {
                Parts e = before;
                if (!e.number.empty())
                    e.number = tl::file::toString(value, padding);
                FUZZ_CHECK_EQ(p.get(), e.join());
            }
            // The number's own text can overrule the padding just set, so the expected value is
            // worked out from both.
            checkPadding(p, padding);
            break;
        }
        case 9:
        {
            const int64_t a = in.ConsumeIntegralInRange<int64_t>(-1000, 1000);
            // The second bound may lie below the first. The expected run is built from the range's
            // own min and max, not from the numbers drawn.
            const tl::math::Range<int64_t> range(a, a + in.ConsumeIntegralInRange<int64_t>(-200, 200));
            const int padding = p.getPadding();
            p.setFrames(range);
            // Setting frames changes the runs alone; the number in the text still shows the old
            // frame.
            FUZZ_CHECK_EQ(p.get(), before.join());
            FUZZ_CHECK_EQ(p.getPadding(), padding);
            checkUnchangedSeq(p, { FrameSeq(range.min, range.max, 1) });
            FUZZ_CHECK(p.getFrames() == range);
            break;
        }
        case 10:
        {
            const auto runs = makeRuns(in);
            p.setSeq(runs);
            FUZZ_CHECK_EQ(p.get(), before.join());
            // The runs must be kept exactly as given, neither sorted nor merged, even when they
            // overlap.
            checkUnchangedSeq(p, runs);
            break;
        }
        case 11:
        case 12:
        {
            // Another path, or this one with another number.
            Path other = p;
            // Random text seldom belongs to the same sequence; the other branch changes only the
            // number of this path.
            if (11 == op)
                other = Path(t, p.getOptions());
            else
                other.setNumber(tl::file::toString(
                    in.ConsumeIntegralInRange<int64_t>(-50, 5000), in.ConsumeIntegralInRange<int>(0, 6)));
            // The other path can bring a huge width of its own, such as "%999999999d", which fits
            // the limit of 12 characters.
            if (other.getPadding() > kWidestPadding)
                return 0;
            const Path copy = p;
            // The question is asked before the merge, because addSeq may change the path, and both
            // calls must agree on whether the two belong together.
            const bool member = p.sequence(other);
            const bool merged = p.addSeq(other);
            FUZZ_CHECK_EQ(merged, member);
            fuzz::checkParts(p);
            if (!merged)
            {
                // A refused merge must leave text, padding and runs as they were.
                FUZZ_CHECK_EQ(p.get(), copy.get());
                FUZZ_CHECK_EQ(p.getPadding(), copy.getPadding());
                checkUnchangedSeq(p, copy.getSeq());
                break;
            }
            // Only the number may change, and every frame of both is kept.
            FUZZ_CHECK(p.getPadding() >= std::max(copy.getPadding(), other.getPadding()));
            FUZZ_CHECK(p.getFrames() == tl::file::getRange(p.getSeq()));
            // Expanding runs costs memory for each frame, so the sets are built only when all
            // three counts are below 20000.
            if (frameCount(p.getSeq()) < 20000 && frameCount(copy.getSeq()) < 20000 &&
                frameCount(other.getSeq()) < 20000)
            {
                const auto all = frameSet(p.getSeq());
                FUZZ_CHECK(contains(all, frameSet(copy.getSeq())));
                FUZZ_CHECK(contains(all, frameSet(other.getSeq())));
                // The result must equal the old runs with the other path's frames added one at a
                // time, so the comparison covers how frames are grouped into runs, not just which
                // are present.
                FUZZ_CHECK(p.getSeq() == addEachFrame(copy.getSeq(), other.getSeq()));
            }
            break;
        }
        case 13:
        {
            const auto seq = p.getSeq();
            p.normalizeSeq();
            FUZZ_CHECK_EQ(p.get(), before.join());
            // With no run or a single one, normalising must change nothing.
            if (seq.size() < 2)
            {
                checkUnchangedSeq(p, seq);
            }
            else
            {
                FUZZ_CHECK(p.getFrames() == tl::file::getRange(p.getSeq()));
                if (frameCount(seq) < 20000)
                {
                    FUZZ_CHECK(frameSet(p.getSeq()) == frameSet(seq));
                    // The expected runs are rebuilt from the full list of frames of the old ones.
                    FUZZ_CHECK(p.getSeq() == tl::file::toFrameSeq(tl::file::toFrames(seq)));
                }
                // The strict comparison demands runs in rising order without a shared frame: after
                // a run ending at 10, the next may start at 11 but not at 10.
                for (size_t i = 1; i < p.getSeq().size(); ++i)
                    FUZZ_CHECK(p.getSeq()[i - 1].end < p.getSeq()[i].start);
            }
            break;
        }
        case 14:
        {
            const PathOptions o = makeOptions(in);
            p.setOptions(o);
            // New options can divide the same text differently, so a path parsed afresh with them
            // serves as the reference for base name, number and suffix.
            const Path fresh(p.get(), o);
            FUZZ_CHECK_EQ(Parts(p).join(), p.get());
            FUZZ_CHECK_EQ(p.getBaseName(), fresh.getBaseName());
            FUZZ_CHECK_EQ(p.getNumber(), fresh.getNumber());
            FUZZ_CHECK_EQ(p.getSuffix(), fresh.getSuffix());
            FUZZ_CHECK(p.getOptions() == o);
            break;
        }
        }
        // Setting frames or runs, normalising and changing options get their shape check only
        // here; the other operations have already made it once.
        fuzz::checkParts(p);
    }
    return 0;
}
