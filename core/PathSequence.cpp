/*
 * Decides whether two numbered paths belong to one sequence and merges the frames of one into the
 * other. addSeq starts with the test in sequence and works on a copy of the runs.
 */
#include "tl/Path.h"

#include <algorithm>

namespace tl
{
    namespace file
    {
        bool Path::sequence(const Path& other) const
        {
            if (_number == _invalid || other._number == _invalid)
                return false;
            // Protocol and request are not compared, so paths that differ in those alone can still
            // match.
            if (_view(_directory) != other._view(other._directory) ||
                _view(_baseName) != other._view(other._baseName) ||
                _view(_suffix) != other._view(other._suffix) ||
                _view(_extension) != other._view(other._extension))
                return false;
            if (hasSeqWildcard())
                return true;
            if (_padding == other._padding)
                return true;
            if (_padding != 0 && other._padding != 0)
                return false;

            // One side is unpadded: it belongs when it is at least as wide as
            // the other side's padding.
            const bool thisUnpadded = 0 == _padding;
            const int padding = thisUnpadded ? other._padding : _padding;
            const std::string_view number = thisUnpadded ?
                _view(_number) :
                other._view(other._number);
            const size_t digits = number.size() - ('-' == number[0] ? 1 : 0);
            // Unpadded "1000" fits a padding of 4, "100" does not (3 < 4), and "-1000" counts as 4
            // digits because the sign is left out.
            return static_cast<int64_t>(digits) >= padding;
        }

        bool Path::addSeq(const Path& other)
        {
            if (!sequence(other))
                return false;

            std::vector<FrameSeq> seq = _seq;
            addFrames(seq, other._seq);

            const int padding = std::max(_padding, other._padding);
            // A wildcard must still give way to a real frame number, so it goes on even when no
            // frame was added.
            if (seq == _seq && _padding >= other._padding && !hasSeqWildcard())
                return true;

            _padding = padding;
            if (!seq.empty())
                setNumber(toString(seq.front().start, padding));
            // Has to follow setNumber, which parses again without keeping the runs.
            _seq = std::move(seq);
            _updateFrames();
            return true;
        }

        void Path::normalizeSeq()
        {
            if (_seq.size() < 2)
                return;
            _seq = mergeFrameSeq(_seq);
            _updateFrames();
        }
    }
}
