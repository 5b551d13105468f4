#include "Listing.h"

#include <algorithm>

namespace tl
{
    namespace file
    {
        namespace listing
        {
            bool isGroupable(const Path& path)
            {
                const std::string number = path.getNumber();
                return !number.empty() &&
                    number.find('#') == std::string::npos &&
                    number.find('%') == std::string::npos;
            }

            std::string SeqIndex::_key(const Path& path)
            {
                // Length-prefixed, so that no two different sets of parts
                // give the same key.
                std::string out;
                for (const std::string& part : {
                        path.getDirectory(),
                        path.getBaseName(),
                        path.getSuffix(),
                        path.getExtension() })
                {
                    out += std::to_string(part.size());
                    out += ':';
                    out += part;
                }
                return out;
            }

            const std::vector<size_t>* SeqIndex::find(const Path& path) const
            {
                const auto i = _positions.find(_key(path));
                return i != _positions.end() ? &i->second : nullptr;
            }

            void SeqIndex::add(const Path& path, size_t position)
            {
                _positions[_key(path)].push_back(position);
            }

            bool SeqMerge::add(Path& entry, const Path& member)
            {
                const std::vector<FrameSeq> own = _started ? std::vector<FrameSeq>() : entry.getSeq();
                if (!entry.addSeq(member))
                {
                    return false;
                }
                if (!_started)
                {
                    _started = true;
                    if (own.size() == 1 && own.front().start == own.front().end)
                    {
                        _frames.push_back(own.front().start);
                    }
                    else
                    {
                        _own = own;
                    }
                }
                for (const auto& run : member.getSeq())
                {
                    for (int64_t frame : toFrames(run))
                    {
                        _frames.push_back(frame);
                    }
                }
                // The merged runs start at the smallest frame so far.
                if (!entry.getSeq().empty())
                {
                    entry.setSeq({ FrameSeq(entry.getSeq().front().start) });
                }
                return true;
            }

            void SeqMerge::finish(Path& entry)
            {
                if (!_started)
                {
                    return;
                }
                std::sort(_frames.begin(), _frames.end());
                if (_own.empty())
                {
                    entry.setSeq(toFrameSeq(_frames));
                    return;
                }
                std::vector<FrameSeq> runs = _own;
                for (int64_t frame : _frames)
                {
                    addFrame(runs, frame);
                }
                entry.setSeq(runs);
            }
        }
    }
}
