#pragma once

#include "tl/Range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tl
{
    namespace file
    {
        //! A run of frames: start, start + s, start + 2s, ... up to end, where s
        //! is the effective step (step when it is 2 or more, else 1). The end
        //! need not lie on the step grid.
        struct FrameSeq
        {
            FrameSeq() = default;
            FrameSeq(const math::Range<int64_t>&, int step = 1);
            FrameSeq(int64_t a, int64_t b, int step = 1);
            explicit FrameSeq(int64_t frame);

            int64_t start = 0;
            int64_t end = 0;
            int step = 1;

            bool operator == (const FrameSeq&) const;
            bool operator != (const FrameSeq&) const;
        };

        //! The step that the run's frames are actually spaced by.
        int getEffectiveStep(const FrameSeq&);

        //! Sorted runs of constant step holding exactly the given frames.
        std::vector<FrameSeq> toFrameSeq(const std::vector<int64_t>&);

        //! The frames of a run, ascending.
        std::vector<int64_t> toFrames(const FrameSeq&);

        //! The frames of every run, in list order (neither sorted nor unique).
        std::vector<int64_t> toFrames(const std::vector<FrameSeq>&);

        //! Runs of the frames missing between the first and last covered frame.
        std::vector<FrameSeq> getMissing(const std::vector<FrameSeq>&);

        //! Runs of the frames missing within the given range.
        std::vector<FrameSeq> getMissing(
            const std::vector<FrameSeq>&,
            const math::Range<int64_t>&);

        //! "start-end:step", or just the start for a single frame.
        std::string getLabel(const FrameSeq&, int padding);

        //! The labels of the runs joined with ",".
        std::string getLabel(const std::vector<FrameSeq>&, int padding);

        //! Add one frame to a sorted list of runs, growing a neighbour when
        //! the frame continues it.
        void addFrame(std::vector<FrameSeq>&, int64_t frame);

        //! Add the frames of a run in ascending order, with the result of
        //! addFrame for each in turn, without listing them one by one.
        void addFrames(std::vector<FrameSeq>&, const FrameSeq&);

        //! addFrames of each run in turn.
        void addFrames(std::vector<FrameSeq>&, const std::vector<FrameSeq>&);

        //! The runs toFrameSeq gives for all the frames of the given runs,
        //! found without listing the frames.
        std::vector<FrameSeq> mergeFrameSeq(const std::vector<FrameSeq>&);

        //! The number of frames of a run; 0 for a run whose start lies after its
        //! end, and at most INT64_MAX for a run wider than int64_t can count.
        int64_t getFrameCount(const FrameSeq&);
        int64_t getFrameCount(const std::vector<FrameSeq>&);

        //! From the smallest start to the largest end; none for an empty list.
        std::optional<math::Range<int64_t> > getRange(const std::vector<FrameSeq>&);

        //! The value in decimal, zero-filled between sign and digits to at
        //! least padding digits.
        std::string toString(int64_t value, int padding);
    }
}
