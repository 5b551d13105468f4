#pragma once

#include "tl/FrameSeq.h"
#include "tl/Path.h"

#include <vector>

// Discovery of the image sequence that a path belongs to, on disk.
namespace tl
{
    namespace file
    {
        //! The frames of the members of the path's sequence found in its
        //! folder, as runs; empty when the path has no number or nothing is
        //! found. The names found are parsed with the given options.
        std::vector<FrameSeq> findSeq(const Path&, const PathOptions&);

        //! The path of the whole sequence that a one-frame path or a frame
        //! pattern ("####", "%04d") names: the first frame's file with the
        //! frames of every member found. An unchanged copy when there is
        //! nothing to expand or nothing is found.
        Path expandSeq(const Path&, const PathOptions&);
    }
}
