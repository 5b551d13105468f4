/*
 * Converts ranges to and from JSON and text. JSON holds an array with min first and max second;
 * text holds the two ends joined by a '-'. The overloads at the end fix the element type and
 * forward to the templates. Reading text first splits one word into two ends, keeping signs and
 * exponents apart from the separator, and then converts each end by itself. A word that does not
 * split throws error::ParseError, while an end without a number does not throw.
 */
#include "tl/Range.h"

#include "tl/Error.h"
#include "tl/Json.h"
#include "tl/String.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <type_traits>

namespace tl
{
    namespace math
    {
        namespace
        {
            template <typename T>
            void writeJson(nlohmann::json& json, const Range<T>& range)
            {
                if constexpr (std::is_floating_point_v<T>)
                {
                    // A float widens to double exactly, and double is what nlohmann stores for
                    // floating numbers by default.
                    json = nlohmann::json::array({ static_cast<double>(range.min), static_cast<double>(range.max) });
                }
                else
                {
                    json = nlohmann::json::array({ range.min, range.max });
                }
            }

            template <typename T>
            T readJsonEnd(const nlohmann::json& json, size_t index)
            {
                const nlohmann::json& element = json.at(index);
                if constexpr (std::is_integral_v<T>)
                {
                    return tl::json::getInteger<T>(element);
                }
                return element.get<T>();
            }

            template <typename T>
            void readJson(const nlohmann::json& json, Range<T>& range)
            {
                // Both ends are read before range is assigned, so a throw, as for an array that is
                // too short, leaves it as it was. Elements after the second are ignored.
                const T a = readJsonEnd<T>(json, 0);
                const T b = readJsonEnd<T>(json, 1);
                range = Range<T>(a, b);
            }

            template <typename T>
            std::ostream& writeText(std::ostream& os, const Range<T>& range)
            {
                // No space goes around the '-', because readText takes a single word. The number
                // format is whatever the stream is set to.
                return os << range.min << "-" << range.max;
            }

            // A '-' that belongs to a floating number's exponent ("1e-05").
            template <typename T>
            bool isExponentSign(const std::string& word, size_t i)
            {
                if constexpr (std::is_floating_point_v<T>)
                {
                    // In "1e-05-2" the '-' at index 2 follows 'e' and a digit and is passed over,
                    // so the one at index 5 separates. The test for i >= 2 leaves room for both
                    // characters looked at.
                    if (i >= 2 && ('e' == word[i - 1] || 'E' == word[i - 1]))
                    {
                        const char c = word[i - 2];
                        return (c >= '0' && c <= '9') || '.' == c;
                    }
                }
                return false;
            }

            template <typename T>
            size_t findSeparator(const std::string& word, size_t from)
            {
                for (size_t i = from; i < word.size(); ++i)
                {
                    if ('-' == word[i] && !isExponentSign<T>(word, i))
                    {
                        return i;
                    }
                }
                return std::string::npos;
            }

            // Signed ends: a '-' at the start of the word or right after the
            // separating '-' is the sign of that end, so that "-5-3" and
            // "-10--5" read back as written.
            template <typename T>
            bool splitSigned(const std::string& word, std::string& first, std::string& second)
            {
                const size_t start = !word.empty() && '-' == word[0] ? 1 : 0;
                if (start >= word.size() || '-' == word[start])
                {
                    return false;
                }
                // Starts one further on, since an end needs at least one character after its sign.
                // For "-10--5", start is 1, the separator is at 3, the '-' at 4 is the second sign
                // and secondStart becomes 5, which gives "-10" and "-5".
                const size_t separator = findSeparator<T>(word, start + 1);
                if (std::string::npos == separator)
                {
                    return false;
                }
                size_t secondStart = separator + 1;
                if (secondStart < word.size() && '-' == word[secondStart])
                {
                    ++secondStart;
                }
                // The second end needs text, at most one sign and no further separator: "5-",
                // "1---2" and "1-2-3" all fail here. The outputs are still unwritten at this
                // point.
                if (secondStart >= word.size() ||
                    '-' == word[secondStart] ||
                    findSeparator<T>(word, secondStart + 1) != std::string::npos)
                {
                    return false;
                }
                first = word.substr(0, separator);
                second = word.substr(separator + 1);
                return true;
            }

            template <typename T>
            bool splitEnds(const std::string& word, std::string& first, std::string& second)
            {
                if constexpr (std::is_signed_v<T>)
                {
                    if (splitSigned<T>(word, first, second))
                    {
                        return true;
                    }
                }
                // The only way for unsigned types and a second try for signed ones. Empty pieces
                // are dropped, so "1---2" yields "1" and "2"; any count other than two is
                // rejected.
                const auto pieces = string::split(word, '-', string::SplitOptions::SkipEmpty);
                if (pieces.size() != 2)
                {
                    return false;
                }
                first = pieces[0];
                second = pieces[1];
                return true;
            }

            // The standard extractor's value as it is: 0 when the text holds
            // no number, the type's limit when the number is too large.
            template <typename T>
            T readEnd(const std::string& text)
            {
                std::istringstream ss(text);
                T value = T(0);
                // Extraction stops at the first character that does not fit and the rest is
                // ignored: "12x" gives 12.
                ss >> value;
                return value;
            }

            template <typename T>
            std::istream& readText(std::istream& is, Range<T>& range)
            {
                std::string word;
                is >> word;
                std::string first;
                std::string second;
                // At the end of the stream word is empty, has no pieces and throws. Whitespace
                // ends a word, so "1 - 5" is read as "1" and throws too. In both cases range is
                // not touched.
                if (!splitEnds<T>(word, first, second))
                {
                    throw error::ParseError();
                }
                range = Range<T>(readEnd<T>(first), readEnd<T>(second));
                return is;
            }
        }

        // nlohmann finds these by argument-dependent lookup, so they have to live in the namespace
        // of Range. Another element type would need its own overload in each of the four groups.
        void to_json(nlohmann::json& json, const Range<int32_t>& range) { writeJson(json, range); }
        void to_json(nlohmann::json& json, const Range<int64_t>& range) { writeJson(json, range); }
        void to_json(nlohmann::json& json, const Range<size_t>& range) { writeJson(json, range); }
        void to_json(nlohmann::json& json, const Range<float>& range) { writeJson(json, range); }
        void to_json(nlohmann::json& json, const Range<double>& range) { writeJson(json, range); }

        void from_json(const nlohmann::json& json, Range<int32_t>& range) { readJson(json, range); }
        void from_json(const nlohmann::json& json, Range<int64_t>& range) { readJson(json, range); }
        void from_json(const nlohmann::json& json, Range<size_t>& range) { readJson(json, range); }
        void from_json(const nlohmann::json& json, Range<float>& range) { readJson(json, range); }
        void from_json(const nlohmann::json& json, Range<double>& range) { readJson(json, range); }

        std::ostream& operator<<(std::ostream& os, const Range<int32_t>& range) { return writeText(os, range); }
        std::ostream& operator<<(std::ostream& os, const Range<int64_t>& range) { return writeText(os, range); }
        std::ostream& operator<<(std::ostream& os, const Range<size_t>& range) { return writeText(os, range); }
        std::ostream& operator<<(std::ostream& os, const Range<float>& range) { return writeText(os, range); }
        std::ostream& operator<<(std::ostream& os, const Range<double>& range) { return writeText(os, range); }

        std::istream& operator>>(std::istream& is, Range<int32_t>& range) { return readText(is, range); }
        std::istream& operator>>(std::istream& is, Range<int64_t>& range) { return readText(is, range); }
        std::istream& operator>>(std::istream& is, Range<size_t>& range) { return readText(is, range); }
        std::istream& operator>>(std::istream& is, Range<float>& range) { return readText(is, range); }
        std::istream& operator>>(std::istream& is, Range<double>& range) { return readText(is, range); }
    }
}
