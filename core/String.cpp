/*
 * Splits, joins, compares and recases byte strings, reads numbers from raw character ranges and
 * converts between UTF-8 and wide characters. Split, join and the integer readers forward to
 * helpers in the unnamed namespace, and no state is kept between calls. The number readers take a
 * pointer and a length, so the text needs no terminating NUL. They report no errors: bytes that
 * are not digits still enter the sum, integers out of range wrap, and a float that is too large
 * becomes infinite.
 */
#include "tl/String.h"

#include <FL/fl_utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace tl
{
    namespace string
    {
        namespace
        {
            // With KeepEmpty an empty piece is added only where a separator directly follows
            // another: "a,,b" gives "a", "" and "b", but ",a," gives just "a", as neither the
            // start nor the end of the text adds one.
            template <typename IsSeparator>
            std::vector<std::string> splitWith(const std::string& text, IsSeparator isSeparator, SplitOptions options)
            {
                std::vector<std::string> out;
                const bool keepEmpty = SplitOptions::KeepEmpty == options;
                std::string piece;
                for (size_t i = 0; i < text.size(); ++i)
                {
                    const char c = text[i];
                    if (isSeparator(c))
                    {
                        if (!piece.empty())
                        {
                            out.push_back(piece);
                            piece.clear();
                        }
                        else if (keepEmpty && i > 0 && isSeparator(text[i - 1]))
                        {
                            out.push_back(std::string());
                        }
                    }
                    else
                    {
                        piece.push_back(c);
                    }
                }
                if (!piece.empty())
                {
                    out.push_back(piece);
                }
                return out;
            }

            template <typename Separator>
            std::string joinWith(const std::vector<std::string>& pieces, const Separator& separator)
            {
                std::string out;
                for (size_t i = 0; i < pieces.size(); ++i)
                {
                    // Placed before each piece but the first, so no pieces give an empty string
                    // and one piece comes back without a separator.
                    if (i > 0)
                    {
                        out += separator;
                    }
                    out += pieces[i];
                }
                return out;
            }

            // The C library's case functions take an unsigned char value (or
            // EOF); a plain char above 0x7F would be negative.
            inline char lower(char c)
            {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }

            inline char upper(char c)
            {
                return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }

            // Digit value of any byte, taken as a signed 8-bit code: the
            // readers check nothing.
            inline int digit(char c)
            {
                // '7' gives 55 - 48 = 7, '-' gives 45 - 48 = -3, and the byte 0xFF gives -1 - 48 =
                // -49.
                return static_cast<int>(static_cast<signed char>(c)) - '0';
            }

            // The sum of the digits from the last to the first, in unsigned
            // arithmetic so that it wraps instead of overflowing; the caller
            // converts at the end.
            inline uint64_t digitSum(const char* text, size_t length)
            {
                uint64_t sum = 0;
                uint64_t place = 1;
                for (size_t i = length; i > 0; --i)
                {
                    // The step through int64_t sign-extends a negative digit, so adding its
                    // product subtracts modulo 2^64. "42" adds 2 * 1 and then 4 * 10.
                    sum += static_cast<uint64_t>(static_cast<int64_t>(digit(text[i - 1]))) * place;
                    place *= 10;
                }
                return sum;
            }

            // Length up to the first NUL within the range.
            inline size_t digitsLength(const char* text, size_t length)
            {
                // Without this stop the NULs of a padded buffer would count as digits worth -48.
                // "12" followed by two NULs, in a range of 4, has length 2.
                size_t i = 0;
                while (i < length && text[i] != 0)
                {
                    ++i;
                }
                return i;
            }

            // Steps over a leading '-' or '+' of a non-empty range; true for '-'.
            inline bool takeSign(const char*& text, size_t& length)
            {
                // Moves the caller's own pointer and length. text[0] is read unchecked, which is
                // why the callers return early on length 0. A lone "-" leaves length 0, which then
                // reads as 0.
                const bool negative = '-' == text[0];
                if (negative || '+' == text[0])
                {
                    ++text;
                    --length;
                }
                return negative;
            }

            template <typename T>
            void readSigned(const char* text, size_t length, T& out)
            {
                using U = std::make_unsigned_t<T>;
                out = 0;
                if (0 == length)
                {
                    return;
                }
                const bool negative = takeSign(text, length);
                // The cast keeps the low bits that fit T: for int32_t, "4294967297" ends up as 1.
                U sum = static_cast<U>(digitSum(text, digitsLength(text, length)));
                if (negative)
                {
                    // Negated as unsigned so that the lowest value works: "-2147483648" has the
                    // sum 2147483648, whose negation has the same 32 bits and converts to the
                    // int32_t minimum.
                    sum = static_cast<U>(U(0) - sum);
                }
                out = static_cast<T>(sum);
            }

            // Exponent of the float reader, saturated so that a huge exponent
            // still means "very large" instead of wrapping around.
            int64_t readExponent(const char* text, size_t length)
            {
                if (0 == length)
                {
                    return 0;
                }
                const bool negative = takeSign(text, length);
                length = digitsLength(text, length);
                // Seventeen places cannot overflow int64_t even for arbitrary bytes: digit is at
                // most 176 in magnitude, and 176 times 1.1e16 is about 2e18, below the limit of
                // 9.2e18.
                const size_t maxDigits = 17;
                int64_t value = 0;
                int64_t place = 1;
                for (size_t i = length; i > 0; --i)
                {
                    const int d = digit(text[i - 1]);
                    // length - i counts the places already read. Past the limit a zero is
                    // harmless, so long runs of leading zeros are accepted; any other digit
                    // saturates the value.
                    if (length - i >= maxDigits)
                    {
                        if (d != 0)
                        {
                            // min() + 1 and not min(), so that negating the result, here or in the
                            // caller, stays representable.
                            value = d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
                            break;
                        }
                        continue;
                    }
                    value += d * place;
                    place *= 10;
                }
                return negative ? -value : value;
            }
        }

        std::vector<std::string> split(const std::string& text, char separator, SplitOptions options)
        {
            return splitWith(
                text,
                [separator](char c) { return c == separator; },
                options);
        }

        // An empty separator list matches nothing, so the text comes back as one piece, or as no
        // piece when it is empty.
        std::vector<std::string> split(const std::string& text, const std::vector<char>& separators, SplitOptions options)
        {
            return splitWith(
                text,
                [&separators](char c) { return std::find(separators.begin(), separators.end(), c) != separators.end(); },
                options);
        }

        std::string join(const std::vector<std::string>& pieces, char separator)
        {
            return joinWith(pieces, separator);
        }

        std::string join(const std::vector<std::string>& pieces, const std::string& separator)
        {
            return joinWith(pieces, separator);
        }

        std::string toUpper(const std::string& text)
        {
            std::string out(text);
            for (auto& c : out)
            {
                c = upper(c);
            }
            return out;
        }

        std::string toLower(const std::string& text)
        {
            std::string out(text);
            for (auto& c : out)
            {
                c = lower(c);
            }
            return out;
        }

        void removeTrailingNewlines(std::string& text)
        {
            // Takes off any mix and number of the two characters; text made of nothing else ends
            // up empty.
            while (!text.empty() && ('\r' == text.back() || '\n' == text.back()))
            {
                text.pop_back();
            }
        }

        std::string removeTrailingNewlines(const std::string& text)
        {
            std::string out(text);
            // out is not const, so this picks the in-place overload and does not call itself.
            removeTrailingNewlines(out);
            return out;
        }

        // maximum counts bytes of the text and not the dots, so the result can be three longer:
        // "abcdef" with 3 gives "abc...", while "abc" with 3 is returned unchanged.
        std::string elide(const std::string& text, size_t maximum)
        {
            std::string out = text.substr(0, std::min(maximum, text.size()));
            if (out.size() < text.size())
            {
                out += "...";
            }
            return out;
        }

        bool compare(const std::string& a, const std::string& b, Compare mode)
        {
            switch (mode)
            {
            case Compare::CaseSensitive:
                return a == b;
            case Compare::CaseInsensitive:
                // The size test comes first because std::equal reads as many characters from b as
                // a has.
                return a.size() == b.size() &&
                    std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
            }
            return false;
        }

        bool contains(const std::string& text, const std::string& substring, Compare mode)
        {
            switch (mode)
            {
            case Compare::CaseSensitive:
                return text.find(substring) != std::string::npos;
            case Compare::CaseInsensitive:
                // Lowers full copies of both before searching. In either mode an empty substring
                // is found in any text.
                return toLower(text).find(toLower(substring)) != std::string::npos;
            }
            return false;
        }

        std::string getLabel(bool value)
        {
            return value ? "True" : "False";
        }

        void fromString(const char* text, size_t length, int32_t& out)
        {
            readSigned(text, length, out);
        }

        void fromString(const char* text, size_t length, int64_t& out)
        {
            readSigned(text, length, out);
        }

        void fromString(const char* text, size_t length, size_t& out)
        {
            // No sign is taken and no NUL ends the range, so length must cover the digits alone.
            // An empty range gives 0.
            out = static_cast<size_t>(digitSum(text, length));
        }

        // Takes the sign, then looks for the exponent and the point from the back. "-1.5e2" loses
        // its sign, the 'e' gives exponent 2 and cuts length to the 3 bytes of "1.5", the point
        // splits that into 1 and 5 * .1, and two steps of * 10 turn 1.5 into 150, returned as
        // -150.
        void fromString(const char* text, size_t length, float& out)
        {
            out = 0.F;
            if (0 == length)
            {
                return;
            }
            const bool negative = takeSign(text, length);

            int64_t exponent = 0;
            for (size_t i = length; i > 0; --i)
            {
                if ('e' == text[i - 1] || 'E' == text[i - 1])
                {
                    exponent = readExponent(text + i, length - i);
                    length = i - 1;
                    break;
                }
            }

            // Without a point the whole length is integer part, and the fraction loop starts past
            // the end and does not run.
            size_t integerLength = length;
            for (size_t i = length; i > 0; --i)
            {
                if ('.' == text[i - 1])
                {
                    integerLength = i - 1;
                    break;
                }
            }

            float value = 0.F;
            float place = 1.F;
            for (size_t i = integerLength; i > 0; --i)
            {
                // A zero digit adds nothing; skipping it keeps a place that
                // has grown to infinity from turning the sum into NaN.
                const int d = digit(text[i - 1]);
                if (d != 0)
                {
                    value += static_cast<float>(d) * place;
                }
                place *= 10.F;
            }
            float factor = .1F;
            for (size_t i = integerLength + 1; i < length; ++i)
            {
                value += static_cast<float>(digit(text[i])) * factor;
                factor /= 10.F;
            }

            // Once the value is 0 or infinite more steps change nothing.
            const uint64_t steps = exponent < 0 ? static_cast<uint64_t>(-exponent) : static_cast<uint64_t>(exponent);
            const float scale = exponent > 0 ? 10.F : .1F;
            // The extra tests bound the loop for a saturated exponent: from 1, scaling by 10
            // reaches infinity at step 39, and a value of 0 stops at once.
            for (uint64_t i = 0; i < steps && value != 0.F && std::isfinite(value); ++i)
            {
                value *= scale;
            }

            out = negative ? -value : value;
        }

        std::wstring toWide(const std::string& text)
        {
            std::wstring out;
            if (text.empty())
            {
                return out;
            }
            out.reserve(text.size());
            const char* p = text.data();
            const char* const end = p + text.size();
            while (p < end)
            {
                int length = 0;
                const unsigned codePoint = fl_utf8decode(p, end, &length);
                // Forces progress: with a length of 0, p would stay where it is and the loop would
                // not end.
                if (length < 1)
                {
                    ++p;
                    continue;
                }
                out.push_back(static_cast<wchar_t>(codePoint));
                p += length;
            }
            return out;
        }

        std::string fromWide(const std::wstring& wide)
        {
            std::string out;
            out.reserve(wide.size());
            // UTF-8 needs at most 4 bytes for a code point, so 8 are enough.
            char buffer[8];
            for (const wchar_t c : wide)
            {
                const int count = fl_utf8encode(static_cast<unsigned>(c), buffer);
                if (count > 0)
                {
                    out.append(buffer, static_cast<size_t>(count));
                }
            }
            return out;
        }

        // Doubles each backslash and changes nothing else, so unescape turns the result back into
        // the same text.
        std::string escape(const std::string& text)
        {
            std::string out;
            out.reserve(text.size());
            for (const char c : text)
            {
                out.push_back(c);
                if ('\\' == c)
                {
                    out.push_back(c);
                }
            }
            return out;
        }

        std::string unescape(const std::string& text)
        {
            std::string out;
            out.reserve(text.size());
            for (size_t i = 0; i < text.size(); ++i)
            {
                out.push_back(text[i]);
                // A pair collapses to one and is skipped as a whole, so three backslashes in a row
                // give two. A single one is kept, also at the end of the text.
                if ('\\' == text[i] && i + 1 < text.size() && '\\' == text[i + 1])
                {
                    ++i;
                }
            }
            return out;
        }
    }
}
