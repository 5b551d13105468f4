#include "tl/Path.h"

#include "tl/FileSystem.h"
#include "tl/String.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>

namespace tl
{
    namespace file
    {
        namespace
        {
            bool isDigit(char c)
            {
                return c >= '0' && c <= '9';
            }

            bool isNumberChar(char c)
            {
                return isDigit(c) || '#' == c;
            }

            bool isSeparator(char c)
            {
                return '/' == c || '\\' == c;
            }

            bool isAsciiLetter(char c)
            {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }

            // The start of a printf pattern ('%', digits, 'd') that closes the
            // range [begin, end), or end when there is none.
            size_t findPrintfPattern(const char* p, size_t begin, size_t end)
            {
                if (end - begin < 2 || p[end - 1] != 'd')
                    return end;
                size_t c = end - 1;
                while (c > begin && isDigit(p[c - 1]))
                    --c;
                return c > begin && '%' == p[c - 1] ? c - 1 : end;
            }

            // The leading integer of the text, read like atoll() (saturating
            // instead of undefined on overflow). Reads a pattern as 0.
            int64_t readInteger(const char* p, size_t size)
            {
                size_t i = 0;
                bool negative = false;
                if (i < size && ('-' == p[i] || '+' == p[i]))
                {
                    negative = '-' == p[i];
                    ++i;
                }
                const uint64_t limit = negative ?
                    static_cast<uint64_t>(INT64_MAX) + 1 :
                    static_cast<uint64_t>(INT64_MAX);
                uint64_t value = 0;
                for (; i < size && isDigit(p[i]); ++i)
                {
                    const uint64_t digit = p[i] - '0';
                    if (value > (limit - digit) / 10)
                    {
                        value = limit;
                        for (; i < size && isDigit(p[i]); ++i)
                            ;
                        break;
                    }
                    value = value * 10 + digit;
                }
                return negative ?
                    static_cast<int64_t>(0 - value) :
                    static_cast<int64_t>(value);
            }
        }

        bool PathOptions::operator == (const PathOptions& other) const
        {
            return seqNegative == other.seqNegative && seqMaxDigits == other.seqMaxDigits;
        }

        bool PathOptions::operator != (const PathOptions& other) const
        {
            return !(*this == other);
        }

        const std::string Path::numbers = "0123456789#";
        const std::string Path::pathSeparators = "/\\";

        Path::Path()
        {}

        Path::Path(const std::string& value, const PathOptions& options) :
            _path(value),
            _options(options)
        {
            _parse(options);
        }

        Path::Path(
            const std::string& directory,
            const std::string& fileName,
            const PathOptions& options) :
            _path(appendSeparator(directory) + fileName),
            _options(options)
        {
            _parse(options);
        }

        Path::Path(Path&& other) noexcept
        {
            *this = std::move(other);
        }

        // The spans of the moved-from path would point past its emptied
        // text, so every member is reset with it.
        Path& Path::operator = (Path&& other) noexcept
        {
            if (this != &other)
            {
                _path = std::move(other._path);
                other._path.clear();
                _options = std::exchange(other._options, PathOptions());
                _protocol = std::exchange(other._protocol, _invalid);
                _directory = std::exchange(other._directory, _invalid);
                _baseName = std::exchange(other._baseName, _invalid);
                _suffix = std::exchange(other._suffix, _invalid);
                _number = std::exchange(other._number, _invalid);
                _padding = std::exchange(other._padding, 0);
                _extension = std::exchange(other._extension, _invalid);
                _request = std::exchange(other._request, _invalid);
                _seq = std::move(other._seq);
                other._seq.clear();
                _frames = std::exchange(other._frames, std::nullopt);
            }
            return *this;
        }

        const std::string& Path::get() const
        {
            return _path;
        }

        std::string Path::getProtocol() const
        {
            return _text(_protocol);
        }

        std::string Path::getDirectory() const
        {
            return _text(_directory);
        }

        std::string Path::getBaseName() const
        {
            return _text(_baseName);
        }

        std::string Path::getNumber() const
        {
            return _text(_number);
        }

        std::string Path::getSuffix() const
        {
            return _text(_suffix);
        }

        std::string Path::getExtension() const
        {
            return _text(_extension);
        }

        std::string Path::getRequest() const
        {
            return _text(_request);
        }

        int Path::getPadding() const
        {
            return _padding;
        }

        const std::vector<FrameSeq>& Path::getSeq() const
        {
            return _seq;
        }

        const std::optional<math::Range<int64_t> >& Path::getFrames() const
        {
            return _frames;
        }

        const PathOptions& Path::getOptions() const
        {
            return _options;
        }

        std::string Path::getFileName(bool directory) const
        {
            std::string out;
            if (directory)
            {
                out += _view(_protocol);
                out += _view(_directory);
            }
            out += _view(_baseName);
            out += _view(_number);
            out += _view(_suffix);
            out += _view(_extension);
            return out;
        }

        bool Path::isAbsolute() const
        {
            const std::string_view dir = _view(_directory);
            if (dir.empty())
                return false;
            if (isSeparator(dir[0]))
                return true;
            return dir.size() >= 2 && isAsciiLetter(dir[0]) && ':' == dir[1];
        }

        bool Path::testExt(const std::vector<std::string>& extensions) const
        {
            if (extensions.empty())
                return true;
            const std::string ext = string::toLower(getExtension());
            for (const auto& i : extensions)
                if (ext == i)
                    return true;
            return false;
        }

        bool Path::hasSeqWildcard() const
        {
            const std::string_view number = _view(_number);
            return !number.empty() && ('#' == number[0] || '%' == number[0]);
        }

        std::string_view Path::_view(const Span& span) const
        {
            return span == _invalid ?
                std::string_view() :
                std::string_view(_path.data() + span.first, span.second);
        }

        std::string Path::_text(const Span& span) const
        {
            return std::string(_view(span));
        }

        void Path::_clearParts()
        {
            _protocol = _invalid;
            _directory = _invalid;
            _baseName = _invalid;
            _suffix = _invalid;
            _number = _invalid;
            _extension = _invalid;
            _request = _invalid;
        }

        void Path::_setFrame(int64_t frame)
        {
            _seq.assign(1, FrameSeq(frame));
            _frames = math::Range<int64_t>(frame, frame);
        }

        void Path::_updateFrames()
        {
            _frames = file::getRange(_seq);
        }

        // The text is cut from both ends inward: request, protocol, directory,
        // extension, suffix, then the number at the end of what is left.
        // Every range is [s, e) or [s, m) with s <= m <= e, so no length
        // below can wrap around.
        void Path::_parse(const PathOptions& options)
        {
            const char* p = _path.data();
            const size_t n = _path.size();
            if (0 == n)
                return;

            // The request runs from the first '?' to the end.
            size_t e = n;
            if (const void* q = std::memchr(p, '?', n))
            {
                e = static_cast<const char*>(q) - p;
                _request = Span(e, n - e);
            }
            if (0 == e)
                return;

            // The protocol runs up to the first "://", whatever it holds.
            size_t s = 0;
            const size_t i = std::string_view(p, e).find("://");
            if (i != std::string_view::npos)
            {
                s = i + 3;
                _protocol = Span(0, s);
            }

            // The directory ends at the last separator; a drive letter
            // counts only in a text without protocol.
            size_t j = e;
            while (j > s && !isSeparator(p[j - 1]))
                --j;
            if (j > s)
            {
                _directory = Span(s, j - s);
                s = j;
            }
            else if (_protocol == _invalid && e >= 2 && isAsciiLetter(p[0]) && ':' == p[1])
            {
                _directory = Span(0, 2);
                s = 2;
            }

            size_t m = e;
            size_t k = e;
            while (k > s && p[k - 1] != '.')
                --k;
            // The extension starts at the last dot, which must be neither the
            // first nor the last character of the file part (k is one past it).
            if (k > s + 1 && k < e)
            {
                _extension = Span(k - 1, e - k + 1);
                m = k - 1;
            }

            // A suffix follows the last number character, unless a pattern
            // closes the stem.
            if (findPrintfPattern(p, s, m) == m)
            {
                size_t q = m;
                while (q > s && !isNumberChar(p[q - 1]))
                    --q;
                if (q > s && q < m)
                {
                    _suffix = Span(q, m - q);
                    m = q;
                }
            }

            // The number candidate: a pattern, else the run of number
            // characters that ends the stem.
            size_t c = findPrintfPattern(p, s, m);
            if (c == m)
            {
                while (c > s && isNumberChar(p[c - 1]))
                    --c;
            }
            if (c == m)
            {
                if (m > s)
                    _baseName = Span(s, m - s);
                return;
            }

            // Too long for a frame: the characters stay in the base name.
            size_t l = m - c;
            if (l > options.seqMaxDigits)
            {
                _baseName = Span(s, m - s);
                return;
            }
            // Only a plain run of digits takes a sign; "-####" stays a wildcard.
            bool digitsOnly = true;
            for (size_t d = c; d < m && digitsOnly; ++d)
                digitsOnly = isDigit(p[d]);
            if (options.seqNegative && digitsOnly && c > s && '-' == p[c - 1] &&
                (1 == c || !std::isalnum(static_cast<unsigned char>(p[c - 2]))))
            {
                --c;
                ++l;
            }
            _number = Span(c, l);

            const char first = p[c];
            if ('0' == first || '#' == first)
            {
                _padding = static_cast<int>(l);
            }
            else if ('%' == first)
            {
                const int64_t width = l < 3 ? 0 : readInteger(p + c + 1, l - 2);
                _padding = static_cast<int>(std::min<int64_t>(width, INT_MAX));
            }
            if (options.seqNegative && l >= 2 && '-' == first && '0' == p[c + 1])
                _padding = static_cast<int>(l - 1);

            // A wildcard or a printf pattern names no frame of its own.
            if (first != '#' && first != '%')
                _setFrame(readInteger(p + c, l));

            if (c > s)
                _baseName = Span(s, c - s);
        }
    }
}
