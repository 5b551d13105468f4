#include "tl/FrameSeq.h"

#include "tl/String.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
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

            // Frames and the arithmetic on them, wide enough that a step past
            // either end of int64_t cannot wrap.
            using Wide = __int128;

            // A run as the frames it holds: start, start + step, ... last.
            struct Grid
            {
                Wide start;
                Wide last;
                Wide step;
            };

            std::vector<Grid> toGrids(
                std::vector<FrameSeq>::const_iterator first,
                std::vector<FrameSeq>::const_iterator last)
            {
                std::vector<Grid> out;
                for (auto i = first; i != last; ++i)
                {
                    if (i->start <= i->end)
                        out.push_back({ i->start, lastOnGrid(*i), getEffectiveStep(*i) });
                }
                return out;
            }

            // The smallest frame of the grid not below the given one.
            std::optional<Wide> firstFrom(const Grid& grid, Wide frame)
            {
                if (frame <= grid.start)
                    return grid.start;
                if (frame > grid.last)
                    return std::nullopt;
                return grid.start + (frame - grid.start + grid.step - 1) / grid.step * grid.step;
            }

            // The largest frame of the grid not above the given one (the
            // frame lies within the grid's span).
            Wide lastTo(const Grid& grid, Wide frame)
            {
                return frame >= grid.last ? grid.last : grid.start + (frame - grid.start) / grid.step * grid.step;
            }

            Wide gcd(Wide a, Wide b)
            {
                while (b != 0)
                    a = std::exchange(b, a % b);
                return a;
            }

            Wide residue(const Grid& grid)
            {
                return (grid.start % grid.step + grid.step) % grid.step;
            }

            // Grids of one step and one residue that overlap or follow each
            // other become one, so that only grids of different kinds are
            // left to overlap (a single frame counts as an interval).
            std::vector<Grid> coalesce(std::vector<Grid> grids)
            {
                for (auto& grid : grids)
                {
                    if (grid.start == grid.last)
                        grid.step = 1;
                }
                std::sort(grids.begin(), grids.end(), [](const Grid& a, const Grid& b)
                {
                    const Wide ra = residue(a);
                    const Wide rb = residue(b);
                    return a.step != b.step ? a.step < b.step : ra != rb ? ra < rb : a.start < b.start;
                });
                std::vector<Grid> out;
                for (const auto& grid : grids)
                {
                    if (!out.empty() && out.back().step == grid.step &&
                        residue(out.back()) == residue(grid) && grid.start <= out.back().last + grid.step)
                        out.back().last = std::max(out.back().last, grid.last);
                    else
                        out.push_back(grid);
                }
                std::sort(out.begin(), out.end(), [](const Grid& a, const Grid& b) { return a.start < b.start; });
                return out;
            }

            // Sorted runs that do not interleave (each ends before the next
            // begins) and hold exactly the frames given to add().
            class Pieces
            {
            public:
                void add(Wide frame)
                {
                    add(Grid{ frame, frame, 1 });
                }

                // Frames must come in ascending order; one already held is
                // dropped.
                void add(const Grid& grid)
                {
                    if (!_out.empty())
                    {
                        Grid& last = _out.back();
                        if (grid.start <= last.last)
                            return;
                        const Wide gap = grid.start - last.last;
                        const bool single = last.start == last.last;
                        if ((single || gap == last.step) && (grid.start == grid.last || gap == grid.step))
                        {
                            last.step = gap;
                            last.last = grid.last;
                            return;
                        }
                    }
                    _out.push_back(grid);
                }

                const std::vector<Grid>& get() const { return _out; }

            private:
                std::vector<Grid> _out;
            };

            // The frames of the grids within [from, to), in order, one by one.
            void addFramesOf(const std::vector<const Grid*>& grids, Wide from, Wide to, Pieces& out)
            {
                using Next = std::pair<Wide, const Grid*>;
                std::priority_queue<Next, std::vector<Next>, std::greater<Next> > queue;
                for (const Grid* grid : grids)
                {
                    if (const auto f = firstFrom(*grid, from))
                        queue.push({ *f, grid });
                }
                while (!queue.empty() && queue.top().first < to)
                {
                    const auto [frame, grid] = queue.top();
                    queue.pop();
                    out.add(frame);
                    if (frame + grid->step <= grid->last)
                        queue.push({ frame + grid->step, grid });
                }
            }

            // Past this many frames in one period, grids that overlap are
            // merged frame by frame.
            const Wide maxPeriodFrames = 1 << 16;

            // The frames of two or more stepped grids that all span [from, to).
            // Together they repeat every period (the least common multiple of
            // their steps), so one period tells the whole: either it is one
            // run, or the period's runs recur, each period holding a run of
            // the result of its own.
            void addOverlap(const std::vector<const Grid*>& grids, Wide from, Wide to, Pieces& out)
            {
                Wide period = 1;
                Wide frames = 0;
                for (const Grid* grid : grids)
                {
                    period = period / gcd(period, grid->step) * grid->step;
                    if (period > (static_cast<Wide>(1) << 62))
                        return addFramesOf(grids, from, to, out);
                }
                for (const Grid* grid : grids)
                    frames += period / grid->step;
                if (frames > maxPeriodFrames || to - from <= 2 * period)
                    return addFramesOf(grids, from, to, out);

                Pieces one;
                addFramesOf(grids, from, from + period, one);
                const auto& runs = one.get();
                const Grid& first = runs.front();
                const Wide wrap = first.start + period - runs.back().last;
                if (runs.size() == 1 && (first.start == first.last ? period : first.step) == wrap)
                {
                    out.add(Grid{ first.start, first.start + (to - 1 - first.start) / wrap * wrap, wrap });
                    return;
                }
                Wide at = from;
                for (; at + period <= to; at += period)
                {
                    for (const auto& run : runs)
                        out.add(Grid{ run.start + (at - from), run.last + (at - from), run.step });
                }
                addFramesOf(grids, at, to, out);
            }

            // The grids as runs that do not interleave, swept between the
            // points where a grid begins or ends.
            std::vector<Grid> toPieces(const std::vector<Grid>& input)
            {
                const std::vector<Grid> grids = coalesce(input);
                std::vector<Wide> events;
                for (const auto& grid : grids)
                {
                    events.push_back(grid.start);
                    events.push_back(grid.last + 1);
                }
                std::sort(events.begin(), events.end());
                events.erase(std::unique(events.begin(), events.end()), events.end());

                Pieces out;
                std::vector<const Grid*> active;
                size_t added = 0;
                for (size_t e = 0; e + 1 < events.size(); ++e)
                {
                    const Wide from = events[e];
                    const Wide to = events[e + 1];
                    active.erase(
                        std::remove_if(active.begin(), active.end(), [from](const Grid* g) { return g->last < from; }),
                        active.end());
                    for (; added < grids.size() && grids[added].start == from; ++added)
                        active.push_back(&grids[added]);
                    if (active.empty())
                        continue;
                    // A grid of step 1 holds every frame of the stretch.
                    const auto interval = std::find_if(
                        active.begin(), active.end(), [](const Grid* g) { return g->step == 1; });
                    if (interval != active.end())
                        out.add(Grid{ from, to - 1, 1 });
                    else if (active.size() == 1)
                    {
                        const Grid& grid = *active.front();
                        if (const auto f = firstFrom(grid, from))
                        {
                            if (*f < to)
                                out.add(Grid{ *f, lastTo(grid, to - 1), grid.step });
                        }
                    }
                    else
                        addOverlap(active, from, to, out);
                }
                return out.get();
            }

            // toFrameSeq of the frames of the runs, found without listing
            // them: the runs are first made into pieces that do not
            // interleave, then grouped from the first frame up, a whole
            // piece at a time where its step is the run's.
            std::vector<FrameSeq> mergeGrids(const std::vector<Grid>& grids)
            {
                const std::vector<Grid> pieces = toPieces(grids);
                std::vector<FrameSeq> out;
                if (pieces.empty())
                    return out;

                // The frame after f, which lies in piece i; i moves with it.
                const auto after = [&pieces](size_t& i, Wide f) -> std::optional<Wide>
                {
                    if (f < pieces[i].last)
                        return f + pieces[i].step;
                    if (i + 1 < pieces.size())
                        return pieces[++i].start;
                    return std::nullopt;
                };
                size_t i = 0;
                Wide a = pieces.front().start;
                for (;;)
                {
                    size_t j = i;
                    const auto b = after(j, a);
                    if (!b)
                    {
                        out.emplace_back(static_cast<int64_t>(a));
                        break;
                    }
                    const Wide d = *b - a;
                    if (d > static_cast<Wide>(maxStep))
                    {
                        out.emplace_back(static_cast<int64_t>(a));
                        a = *b;
                        i = j;
                        continue;
                    }
                    Wide c = *b;
                    for (;;)
                    {
                        if (c < pieces[j].last && pieces[j].step == d)
                            c = pieces[j].last;
                        else if (c == pieces[j].last && j + 1 < pieces.size() && pieces[j + 1].start - c == d)
                            c = pieces[++j].start;
                        else
                            break;
                    }
                    out.emplace_back(static_cast<int64_t>(a), static_cast<int64_t>(c), static_cast<int>(d));
                    const auto n = after(j, c);
                    if (!n)
                        break;
                    a = *n;
                    i = j;
                }
                return out;
            }

            // Sorted by start with each run ending before the next begins: the
            // form addFrame keeps, in which a run's neighbours stay its
            // neighbours for every frame between them.
            bool isOrdered(const std::vector<FrameSeq>& list)
            {
                for (size_t i = 0; i < list.size(); ++i)
                {
                    if (list[i].start > list[i].end || (i > 0 && list[i - 1].end >= list[i].start))
                        return false;
                }
                return true;
            }

            // Where addFrame finds the run after the frame: the index that
            // std::upper_bound gives, with the frames [lo, hi) for which the
            // search takes the same path through the same list. In a list out
            // of order the search still ends between two runs, only not
            // between the ones a sorted list would give.
            struct Place
            {
                size_t next;
                Wide lo;
                Wide hi;
            };

            Place find(const std::vector<FrameSeq>& list, Wide frame)
            {
                Place out{ 0, static_cast<Wide>(INT64_MIN), static_cast<Wide>(INT64_MAX) + 1 };
                size_t len = list.size();
                while (len > 0)
                {
                    const size_t half = len >> 1;
                    const size_t middle = out.next + half;
                    if (frame < list[middle].start)
                    {
                        len = half;
                        out.hi = std::min<Wide>(out.hi, list[middle].start);
                    }
                    else
                    {
                        out.next = middle + 1;
                        len -= half + 1;
                        out.lo = std::max<Wide>(out.lo, list[middle].start);
                    }
                }
                return out;
            }

            // Whether a run acts the same wherever it begins (it has several
            // frames, began before the frame and ends on its grid) and
            // wherever it ends (it ends far ahead).
            struct Far
            {
                bool start;
                bool end;
            };

            Far farOf(const FrameSeq& run, Wide frame, Wide far)
            {
                const bool multi = run.start != run.end;
                return { multi && run.start < frame && lastOnGrid(run) == run.end, multi && run.end - frame > far };
            }

            // A run around the place, relative to the frame, as far as what
            // addFrame does next depends on it.
            struct Shape
            {
                Wide start;
                Wide end;
                int step;
                bool farStart;
                bool farEnd;

                bool operator == (const Shape& o) const
                {
                    return start == o.start && end == o.end && step == o.step &&
                        farStart == o.farStart && farEnd == o.farEnd;
                }
            };

            // The runs around the place that a shape covers: a few before it,
            // and those after it that begin within reach of the frame.
            const size_t shapeBefore = 3;

            struct Window
            {
                size_t first;
                size_t last;
            };

            Window windowAt(const std::vector<FrameSeq>& list, size_t next, Wide frame, Wide far)
            {
                Window out{ next > shapeBefore ? next - shapeBefore : 0, next };
                while (out.last < list.size() && list[out.last].start - frame <= far)
                    ++out.last;
                return out;
            }

            std::vector<Shape> shapeAt(const std::vector<FrameSeq>& list, size_t next, Wide frame, Wide far)
            {
                const Window w = windowAt(list, next, frame, far);
                std::vector<Shape> out;
                out.reserve(w.last - w.first + 1);
                // Where the window lies in the list counts too.
                out.push_back({ static_cast<Wide>(next - w.first), static_cast<Wide>(w.last - next), 0, false, false });
                for (size_t i = w.first; i < w.last; ++i)
                {
                    const FrameSeq& run = list[i];
                    const Far f = farOf(run, frame, far);
                    // Where the frame falls on the grid of a run that began far back.
                    const Wide phase = (frame - run.start) % getEffectiveStep(run);
                    out.push_back({
                        f.start ? phase : run.start - frame, f.end ? 0 : run.end - frame, run.step, f.start, f.end });
                }
                return out;
            }

            // The state of addFrames after one of its steps.
            struct Visit
            {
                Wide frame;
                size_t size;
                size_t next;
                std::vector<Shape> shape;
            };

            // How far ahead a run's end must lie to count as far: beyond the
            // reach of the steps around it.
            Wide farAt(const std::vector<FrameSeq>& list, size_t next, Wide step)
            {
                Wide out = step;
                for (size_t i = next > shapeBefore ? next - shapeBefore : 0; i < std::min(list.size(), next + 2); ++i)
                    out = std::max<Wide>(out, getEffectiveStep(list[i]));
                return 4 * out;
            }

            // Frames of two different steps meet in a pattern that repeats: a
            // run grows by the same stretch each time, and the runs after it
            // move along. When the runs around the frame look as they did
            // some steps ago, shifted by the frames added since and with as
            // many runs, that stretch repeats: as many repeats as fit before
            // the run added ends and before anything else comes within reach
            // are made at once. Returns whether it jumped.
            bool jump(
                std::vector<FrameSeq>& list,
                std::vector<Visit>& visits,
                const Place& place,
                Wide& frame,
                Wide step,
                Wide last)
            {
                const Wide far = farAt(list, place.next, step);
                Visit visit{ frame, list.size(), place.next, shapeAt(list, place.next, frame, far) };
                const auto seen = std::find_if(visits.begin(), visits.end(), [&visit](const Visit& v)
                {
                    return v.size == visit.size && v.next == visit.next && v.shape == visit.shape;
                });
                if (seen == visits.end())
                {
                    // A pattern repeats within a few steps; older ones are
                    // of no use.
                    if (visits.size() == 16)
                        visits.erase(visits.begin());
                    visits.push_back(std::move(visit));
                    return false;
                }
                const Wide period = frame - seen->frame;
                visits.clear();

                // What may not come within reach: the end of the run added,
                // the far ends, and the first run after the window; nor may
                // a run that moves along come near its own far end.
                const Window w = windowAt(list, place.next, frame, far);
                Wide limit = last - period;
                Wide ahead = 0;
                for (size_t i = w.first; i < w.last; ++i)
                {
                    const FrameSeq& r = list[i];
                    const Far f = farOf(r, frame, far);
                    const Wide from = f.start ? frame : std::max<Wide>(frame, r.start);
                    if (f.end)
                        limit = std::min<Wide>(limit, frame + (r.end - from) - period - far);
                    else
                        ahead = std::max<Wide>(ahead, r.end - frame);
                    if (!f.start)
                        ahead = std::max<Wide>(ahead, r.start - frame);
                }
                if (w.last < list.size())
                    limit = std::min<Wide>(limit, list[w.last].start - ahead - period - far);
                limit = std::min<Wide>(limit, static_cast<Wide>(INT64_MAX) - ahead - period);
                if (period <= 0 || limit < frame + period)
                    return false;
                const Wide shift = (limit - frame) / period * period;
                for (size_t i = w.first; i < w.last; ++i)
                {
                    FrameSeq& r = list[i];
                    const Far f = farOf(r, frame, far);
                    if (!f.start)
                        r.start = static_cast<int64_t>(r.start + shift);
                    if (!f.end)
                        r.end = static_cast<int64_t>(r.end + shift);
                }
                frame += shift;
                return true;
            }

            // addFrames of one run. A sorted list stays sorted, and only
            // there do the runs near the frame alone decide what addFrame
            // does: `ordered` tells whether the list is, and is kept true
            // once it is.
            void addRun(std::vector<FrameSeq>& list, const FrameSeq& run, bool& ordered)
            {
                if (run.start > run.end)
                    return;
                // One frame, as each file of a listing brings: the rule itself.
                if (run.start == run.end)
                {
                    addFrame(list, run.start);
                    return;
                }
                const Wide step = getEffectiveStep(run);
                const Wide last = lastOnGrid(run);
                // A list out of order often comes into order once runs are
                // regrouped: it is looked at again after twice as many steps
                // each time.
                size_t steps = 0;
                size_t nextCheck = 1;
                size_t tried = 0;
                std::vector<Visit> visits;

                // Frame by frame, except where addFrame would do the same thing to
                // a whole stretch of frames: those are taken at once.
                Wide frame = run.start;
                while (frame <= last)
                {
                    const int64_t f = static_cast<int64_t>(frame);
                    const Place place = find(list, frame);
                    const size_t next = place.next;
                    // Patterns are looked for once a run has taken a few steps.
                    if (ordered && ++tried > 4 && jump(list, visits, place, frame, step, last))
                        continue;
                    // Runs out of order may also be inverted: those are left to
                    // addFrame.
                    if (next > 0 && list[next - 1].start <= list[next - 1].end)
                    {
                        FrameSeq& prev = list[next - 1];
                        const Wide prevStep = getEffectiveStep(prev);
                        if (f <= prev.end)
                        {
                            // Held already, and so is every later frame up to the
                            // run's end when the steps agree.
                            if ((frame - prev.start) % prevStep == 0 && step % prevStep == 0)
                            {
                                const Wide end = std::min<Wide>(prev.end, place.hi - 1);
                                frame += ((end - frame) / step + 1) * step;
                                continue;
                            }
                        }
                        else
                        {
                            // Each frame continues the run, up to the next run.
                            const uint64_t d = reachStep(prev, prev.start, f);
                            if (d == static_cast<uint64_t>(step) && d <= maxStep &&
                                distance(lastOnGrid(prev), f) == d)
                            {
                                const Wide limit = std::min(last, place.hi - 1);
                                const Wide end = frame + (limit - frame) / step * step;
                                prev.end = static_cast<int64_t>(end);
                                prev.step = static_cast<int>(d);
                                if (next < list.size())
                                {
                                    const FrameSeq& after = list[next];
                                    if (end + step == after.start &&
                                        (after.start == after.end || getEffectiveStep(after) == step))
                                    {
                                        prev.end = after.end;
                                        list.erase(list.begin() + next);
                                    }
                                }
                                frame = end + step;
                                continue;
                            }
                        }
                    }
                    addFrame(list, f);
                    frame += step;
                    if (!ordered && ++steps == nextCheck)
                    {
                        ordered = isOrdered(list);
                        nextCheck *= 2;
                    }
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
                std::vector<Grid> grids = toGrids(list.begin() + first, list.begin() + last + 1);
                grids.push_back({ frame, frame, 1 });
                const auto runs = mergeGrids(grids);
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

        void addFrames(std::vector<FrameSeq>& list, const FrameSeq& run)
        {
            bool ordered = isOrdered(list);
            addRun(list, run, ordered);
        }

        void addFrames(std::vector<FrameSeq>& list, const std::vector<FrameSeq>& runs)
        {
            // A sorted list stays sorted: it is looked at once.
            bool ordered = isOrdered(list);
            for (const auto& run : runs)
                addRun(list, run, ordered);
        }

        std::vector<FrameSeq> mergeFrameSeq(const std::vector<FrameSeq>& list)
        {
            return mergeGrids(toGrids(list.begin(), list.end()));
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
