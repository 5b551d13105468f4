#include "Listing.h"

#include <algorithm>
#include <clocale>
#include <cstring>

#include <langinfo.h>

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

            bool bytewiseCollation()
            {
                // The name of the calling thread's collation; "C" and
                // "POSIX" compare bytes.
                const char* name = ::nl_langinfo(_NL_LOCALE_NAME(LC_COLLATE));
                return name && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
            }

            std::string SeqIndex::_key(const Path& path)
            {
                // The text around the number, less the protocol and the
                // request, which membership does not compare. Paths whose
                // directory, base name, suffix and extension are equal get
                // the same key; a path that merely shares the key is turned
                // away by the membership test.
                const std::string& text = path.get();
                const size_t protocol = path.getProtocol().size();
                const size_t after = path.getSuffix().size() + path.getExtension().size();
                const size_t numberEnd = text.size() - path.getRequest().size() - after;
                const size_t numberStart = numberEnd - path.getNumber().size();
                std::string out;
                out.reserve(numberStart - protocol + after);
                out.append(text, protocol, numberStart - protocol);
                out.append(text, numberEnd, after);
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
                // A frame above the first, of no larger padding, leaves a
                // path whose number already reads as its first frame as it
                // is: only membership is left to ask.
                const auto& frames = member.getSeq();
                const bool oneFrame = frames.size() == 1 && frames.front().start == frames.front().end;
                if (_plain && oneFrame && frames.front().start >= _first && member.getPadding() <= entry.getPadding())
                {
                    if (!entry.sequence(member))
                    {
                        return false;
                    }
                    _frames.push_back(frames.front().start);
                    return true;
                }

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
                for (const auto& run : frames)
                {
                    for (int64_t frame : toFrames(run))
                    {
                        _frames.push_back(frame);
                    }
                }
                // The merged runs start at the smallest frame so far.
                _plain = false;
                if (!entry.getSeq().empty())
                {
                    _first = entry.getSeq().front().start;
                    entry.setSeq({ FrameSeq(_first) });
                    // A number of "0" shows a padding of 1 when parsed again.
                    const int padding = entry.getPadding();
                    _plain = entry.getNumber() == toString(_first, padding) && (padding > 0 || _first != 0);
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
