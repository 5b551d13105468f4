/*
 * Edits a path in place, either its text or the frame runs attached to it. The part setters go
 * through _replace, which swaps one piece, rebuilds _path and parses it with the stored _options;
 * setFileName does the same for several pieces at once. _seq holds the runs and _frames the range
 * that goes with them, so the two are changed together. Runs that must outlive a parse are copied
 * out first and put back after it.
 */
#include "tl/Path.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tl
{
    namespace file
    {
        // The text is joined anew and parsed whole, so the parser alone
        // decides where each part begins; the spans are never patched.
        void Path::_replace(Part part, const std::string& value, bool keepSeq)
        {
            // Listed in text order, which must also be the numeric order of Part, since the
            // enumerator is the index used below.
            std::array<std::string_view, 7> pieces =
            {
                _view(_protocol),
                _view(_directory),
                _view(_baseName),
                _view(_number),
                _view(_suffix),
                _view(_extension),
                _view(_request)
            };
            pieces[static_cast<size_t>(part)] = value;

            // Joined in a separate string because the pieces are views: changing _path first would
            // pull the text from under them.
            std::string text;
            size_t size = 0;
            for (const auto& piece : pieces)
                size += piece.size();
            text.reserve(size);
            for (const auto& piece : pieces)
                text += piece;

            std::vector<FrameSeq> seq;
            if (keepSeq)
                seq = _seq;

            _path = std::move(text);
            _clearParts();
            _parse(_options);

            if (keepSeq)
            {
                // Put back after the parse, so that what it leaves in _seq cannot win over the
                // saved runs.
                _seq = std::move(seq);
                _updateFrames();
            }
        }

        void Path::setOptions(const PathOptions& options)
        {
            // No runs are saved here: _seq and _frames end up as _clearParts and _parse leave
            // them.
            _options = options;
            _clearParts();
            _parse(_options);
        }

        void Path::setProtocol(const std::string& value)
        {
            _replace(Part::Protocol, value, true);
        }

        void Path::setDirectory(const std::string& value)
        {
            _replace(Part::Directory, value, true);
        }

        void Path::setBaseName(const std::string& value)
        {
            _replace(Part::BaseName, value, true);
        }

        void Path::setNumber(const std::string& value)
        {
            // Passes false, unlike the other part setters: the old runs go with the old number, so
            // the new parse decides.
            _replace(Part::Number, value, false);
        }

        void Path::setSuffix(const std::string& value)
        {
            _replace(Part::Suffix, value, true);
        }

        void Path::setExtension(const std::string& value)
        {
            _replace(Part::Extension, value, true);
        }

        void Path::setRequest(const std::string& value)
        {
            _replace(Part::Request, value, true);
        }

        void Path::setFileName(const std::string& value)
        {
            // The value stands for base name, number, suffix and extension together, so those four
            // are left out of the join.
            std::string text;
            text.reserve(value.size() + _path.size());
            text += _view(_protocol);
            text += _view(_directory);
            text += value;
            text += _view(_request);

            std::vector<FrameSeq> seq = _seq;
            _path = std::move(text);
            _clearParts();
            _parse(_options);
            _seq = std::move(seq);
            _updateFrames();
        }

        void Path::setPadding(int padding)
        {
            // Stored even when the path has no number; the text is then left alone.
            _padding = padding;
            if (_number == _invalid)
                return;
            // Read as 64-bit, the width of the frames themselves.
            const std::string number = getNumber();
            _replace(Part::Number, toString(std::strtoll(number.c_str(), nullptr, 10), _padding), true);
        }

        void Path::setFrames(const math::Range<int64_t>& range)
        {
            // One run covers exactly this range, so _frames is set directly.
            _seq.assign(1, FrameSeq(range, 1));
            _frames = range;
        }

        void Path::setSeq(const std::vector<FrameSeq>& seq)
        {
            if (&seq != &_seq)
                _seq = seq;
            _updateFrames();
        }

        void Path::_setSeq(const std::vector<FrameSeq>& seq)
        {
            setSeq(seq);
        }
    }
}
