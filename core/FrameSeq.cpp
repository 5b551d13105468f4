#include "tl/FrameSeq.h"

#include "tl/String.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace tl
{
    namespace file
    {
        namespace
        {
            // b - a for a <= b, exact over the whole int64_t range.
            uint64_t distance(int64_t a, int64_t b)
            {
                return static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
            }

            // A step must fit the int of a run; larger gaps start a new run.
            const uint64_t maxStep = INT_MAX;

            // The last frame that the run actually holds (start <= end).
            int64_t lastOnGrid(const FrameSeq& run)
            {
                const uint64_t s = getEffectiveStep(run);
                return static_cast<int64_t>(
                    static_cast<uint64_t>(run.start) + distance(run.start, run.end) / s * s);
            }

            // The step by which the run would reach the frame: the whole gap
            // for a single frame, else the run's own step.
            uint64_t reachStep(const FrameSeq& run, int64_t from, int64_t to)
            {
                return run.start == run.end ? distance(from, to) : getEffectiveStep(run);
            }

            using Interval = std::pair<int64_t, int64_t>;

            // The frames a run covers: one interval for a step of 1, else one
            // interval per frame. Inverted runs cover nothing.
            void appendIntervals(const FrameSeq& run, std::vector<Interval>& out)
            {
                if (run.start > run.end)
                    return;
                if (run.step < 2)
                {
                    out.emplace_back(run.start, run.end);
                    return;
                }
                for (int64_t frame : toFrames(run))
                    out.emplace_back(frame, frame);
            }

            void appendIntervals(
                const FrameSeq& run,
                const math::Range<int64_t>& range,
                std::vector<Interval>& out)
            {
                if (run.start > run.end || run.end < range.min || run.start > range.max)
                    return;
                const int64_t hi = std::min(run.end, range.max);
                if (run.step < 2)
                {
                    out.emplace_back(std::max(run.start, range.min), hi);
                    return;
                }
                const uint64_t s = run.step;
                int64_t frame = run.start;
                if (frame < range.min)
                {
                    const uint64_t k = (distance(frame, range.min) + s - 1) / s;
                    if (k > distance(run.start, run.end) / s)
                        return;
                    frame = static_cast<int64_t>(static_cast<uint64_t>(frame) + k * s);
                }
                while (frame <= hi)
                {
                    out.emplace_back(frame, frame);
                    if (distance(frame, hi) < s)
                        break;
                    frame += static_cast<int64_t>(s);
                }
            }
        }

        FrameSeq::FrameSeq(const math::Range<int64_t>& range, int step) :
            start(range.min),
            end(range.max),
            step(step)
        {}

        FrameSeq::FrameSeq(int64_t a, int64_t b, int step) :
            start(std::min(a, b)),
            end(std::max(a, b)),
            step(step)
        {}

        FrameSeq::FrameSeq(int64_t frame) :
            start(frame),
            end(frame),
            step(1)
        {}

        bool FrameSeq::operator == (const FrameSeq& other) const
        {
            return start == other.start && end == other.end && step == other.step;
        }

        bool FrameSeq::operator != (const FrameSeq& other) const
        {
            return !(*this == other);
        }

        int getEffectiveStep(const FrameSeq& run)
        {
            return run.step >= 2 ? run.step : 1;
        }

        std::vector<FrameSeq> toFrameSeq(const std::vector<int64_t>& frames)
        {
            std::vector<int64_t> f = frames;
            std::sort(f.begin(), f.end());
            f.erase(std::unique(f.begin(), f.end()), f.end());

            std::vector<FrameSeq> out;
            size_t i = 0;
            while (i < f.size())
            {
                if (i + 1 == f.size())
                {
                    out.emplace_back(f[i]);
                    break;
                }
                const uint64_t step = distance(f[i], f[i + 1]);
                if (step > maxStep)
                {
                    out.emplace_back(f[i]);
                    ++i;
                    continue;
                }
                size_t j = i + 1;
                while (j + 1 < f.size() && distance(f[j], f[j + 1]) == step)
                    ++j;
                out.emplace_back(f[i], f[j], static_cast<int>(step));
                i = j + 1;
            }
            return out;
        }

        std::vector<int64_t> toFrames(const FrameSeq& run)
        {
            std::vector<int64_t> out;
            if (run.start > run.end)
                return out;
            const uint64_t s = getEffectiveStep(run);
            const uint64_t count = distance(run.start, run.end) / s + 1;
            out.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1 << 20)));
            for (int64_t frame = run.start;; frame += static_cast<int64_t>(s))
            {
                out.push_back(frame);
                if (distance(frame, run.end) < s)
                    break;
            }
            return out;
        }

        std::vector<int64_t> toFrames(const std::vector<FrameSeq>& list)
        {
            std::vector<int64_t> out;
            for (const auto& run : list)
            {
                const auto frames = toFrames(run);
                out.insert(out.end(), frames.begin(), frames.end());
            }
            return out;
        }

        std::vector<FrameSeq> getMissing(const std::vector<FrameSeq>& list)
        {
            std::vector<Interval> covered;
            for (const auto& run : list)
                appendIntervals(run, covered);
            std::sort(covered.begin(), covered.end());

            std::vector<FrameSeq> out;
            if (covered.size() < 2)
                return out;
            int64_t b = covered.front().second;
            for (size_t i = 1; i < covered.size(); ++i)
            {
                const int64_t c = covered[i].first;
                if (c > b && distance(b, c) > 1)
                    out.emplace_back(b + 1, c - 1, 1);
                b = std::max(b, covered[i].second);
            }
            return out;
        }

        std::vector<FrameSeq> getMissing(
            const std::vector<FrameSeq>& list,
            const math::Range<int64_t>& range)
        {
            std::vector<Interval> covered;
            for (const auto& run : list)
                appendIntervals(run, range, covered);
            std::sort(covered.begin(), covered.end());

            // The first frame not yet accounted for; kept instead of the last
            // covered frame so that a range starting at INT64_MIN cannot wrap.
            std::vector<FrameSeq> out;
            int64_t next = range.min;
            for (const auto& interval : covered)
            {
                if (interval.first > next)
                    out.emplace_back(next, interval.first - 1, 1);
                if (interval.second >= next)
                {
                    if (interval.second == INT64_MAX)
                        return out;
                    next = interval.second + 1;
                }
            }
            if (next <= range.max)
                out.emplace_back(next, range.max, 1);
            return out;
        }

        std::string getLabel(const FrameSeq& run, int padding)
        {
            std::string out = toString(run.start, padding);
            if (run.start != run.end)
            {
                out += "-";
                out += toString(run.end, padding);
                if (run.step >= 2)
                {
                    out += ":";
                    out += std::to_string(run.step);
                }
            }
            return out;
        }

        std::string getLabel(const std::vector<FrameSeq>& list, int padding)
        {
            std::vector<std::string> labels;
            labels.reserve(list.size());
            for (const auto& run : list)
                labels.push_back(getLabel(run, padding));
            return string::join(labels, ',');
        }

        void addFrame(std::vector<FrameSeq>& list, int64_t frame)
        {
            if (list.empty())
            {
                list.emplace_back(frame);
                return;
            }

            // next: the first run starting after the frame; prev: the one before.
            const size_t next = std::upper_bound(
                list.begin(), list.end(), frame,
                [](int64_t value, const FrameSeq& run) { return value < run.start; }) -
                list.begin();
            const bool hasPrev = next > 0;
            const bool hasNext = next < list.size();
            const size_t prev = next - 1;

            if (hasPrev && frame <= list[prev].end)
            {
                const FrameSeq& run = list[prev];
                if (distance(run.start, frame) % getEffectiveStep(run) == 0)
                    return;

                // Off the grid inside a run: regroup it with its neighbours.
                const size_t first = prev > 0 ? prev - 1 : prev;
                const size_t last = hasNext ? next : prev;
                std::vector<int64_t> frames;
                for (size_t i = first; i <= last; ++i)
                {
                    const auto runFrames = toFrames(list[i]);
                    frames.insert(frames.end(), runFrames.begin(), runFrames.end());
                }
                frames.push_back(frame);
                const auto runs = toFrameSeq(frames);
                list.erase(list.begin() + first, list.begin() + last + 1);
                list.insert(list.begin() + first, runs.begin(), runs.end());
                return;
            }

            if (hasPrev)
            {
                // Continue from the last frame the run holds, not from an end
                // that lies off its grid.
                FrameSeq& run = list[prev];
                const uint64_t d = reachStep(run, run.start, frame);
                if (d <= maxStep && distance(lastOnGrid(run), frame) == d)
                {
                    run.end = frame;
                    run.step = static_cast<int>(d);
                    if (hasNext)
                    {
                        const FrameSeq& after = list[next];
                        if (distance(frame, after.start) == d &&
                            (after.start == after.end ||
                             static_cast<uint64_t>(getEffectiveStep(after)) == d))
                        {
                            run.end = after.end;
                            list.erase(list.begin() + next);
                        }
                    }
                    return;
                }
            }

            if (hasNext)
            {
                // A frame that also continued prev was taken above, so only
                // next can grow here.
                FrameSeq& run = list[next];
                const uint64_t e = reachStep(run, frame, run.start);
                if (e <= maxStep && distance(frame, run.start) == e)
                {
                    run.start = frame;
                    run.step = static_cast<int>(e);
                    return;
                }
            }

            list.insert(list.begin() + next, FrameSeq(frame));
        }

        int64_t getFrameCount(const FrameSeq& run)
        {
            if (run.start > run.end)
                return 0;
            // A run over most of the int64_t range holds more frames than
            // int64_t can count: stop at its largest value.
            const uint64_t gaps = distance(run.start, run.end) / getEffectiveStep(run);
            return gaps >= static_cast<uint64_t>(INT64_MAX) ?
                INT64_MAX :
                static_cast<int64_t>(gaps + 1);
        }

        int64_t getFrameCount(const std::vector<FrameSeq>& list)
        {
            int64_t out = 0;
            for (const auto& run : list)
            {
                const int64_t count = getFrameCount(run);
                if (count > INT64_MAX - out)
                    return INT64_MAX;
                out += count;
            }
            return out;
        }

        std::optional<math::Range<int64_t> > getRange(const std::vector<FrameSeq>& list)
        {
            if (list.empty())
                return std::nullopt;
            int64_t min = list.front().start;
            int64_t max = list.front().end;
            for (const auto& run : list)
            {
                min = std::min(min, run.start);
                max = std::max(max, run.end);
            }
            return math::Range<int64_t>(min, max);
        }

        std::string toString(int64_t value, int padding)
        {
            std::string out = std::to_string(value);
            if (padding > 0)
            {
                const size_t sign = value < 0 ? 1 : 0;
                const size_t digits = out.size() - sign;
                const size_t width = static_cast<size_t>(padding);
                if (digits < width)
                    out.insert(sign, width - digits, '0');
            }
            return out;
        }
    }
}
