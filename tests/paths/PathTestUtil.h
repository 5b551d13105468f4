#pragma once

#include "tl/FrameSeq.h"
#include "tl/Path.h"

#include <array>
#include <ctime>
#include <ostream>
#include <string>

namespace tl
{
    namespace file
    {
        inline void PrintTo(const FrameSeq& run, std::ostream* os)
        {
            *os << "{" << run.start << ", " << run.end << ", " << run.step << "}";
        }
    }
}

namespace paths_test
{
    using Runs = std::vector<tl::file::FrameSeq>;

    //! The seven parts in text order, "" for an absent part.
    struct Parts
    {
        std::string protocol, directory, baseName, number, suffix, extension, request;

        bool operator == (const Parts& o) const
        {
            return protocol == o.protocol && directory == o.directory && baseName == o.baseName &&
                number == o.number && suffix == o.suffix && extension == o.extension &&
                request == o.request;
        }
    };

    inline void PrintTo(const Parts& p, std::ostream* os)
    {
        *os << "[" << p.protocol << "|" << p.directory << "|" << p.baseName << "|" << p.number << "|"
            << p.suffix << "|" << p.extension << "|" << p.request << "]";
    }

    inline Parts partsOf(const tl::file::Path& path)
    {
        return Parts{ path.getProtocol(), path.getDirectory(), path.getBaseName(), path.getNumber(),
            path.getSuffix(), path.getExtension(), path.getRequest() };
    }

    inline tl::file::PathOptions options(bool negative, size_t maxDigits)
    {
        tl::file::PathOptions out;
        out.seqNegative = negative;
        out.seqMaxDigits = maxDigits;
        return out;
    }
}

namespace paths_test
{
    //! The CPU time of the calling thread, which the machine's load does not
    //! add to as it adds to the wall clock: bounds on the work done rest on it.
    inline double threadSeconds()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
}
