#include "Listing.h"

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
                if (_runs.empty())
                {
                    _runs = entry.getSeq();
                }
                if (!entry.addSeq(member))
                {
                    return false;
                }
                for (const auto& run : member.getSeq())
                {
                    for (int64_t frame : toFrames(run))
                    {
                        addFrame(_runs, frame);
                    }
                }
                if (!_runs.empty() && entry.getSeq().size() > 1)
                {
                    entry.setSeq({ FrameSeq(_runs.front().start) });
                }
                return true;
            }

            void SeqMerge::finish(Path& entry) const
            {
                if (!_runs.empty())
                {
                    entry.setSeq(_runs);
                }
            }
        }
    }
}
