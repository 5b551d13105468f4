#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Small text routines shared by the core utilities. Texts are UTF-8 in byte
// strings; everything works on bytes except toWide() and fromWide().
namespace tl
{
    namespace string
    {
        enum class SplitOptions : int32_t
        {
            SkipEmpty = 0, //!< adjacent separators give no empty pieces
            KeepEmpty = 1  //!< each separator right after another adds an empty piece
        };

        enum class Compare : int32_t
        {
            CaseSensitive = 0,
            CaseInsensitive = 1 //!< both sides lowered byte by byte with tolower()
        };

        std::vector<std::string> split(
            const std::string& text,
            char separator,
            SplitOptions options = SplitOptions::SkipEmpty);

        //! A character separates when it is one of the given ones; an empty
        //! set separates nothing.
        std::vector<std::string> split(
            const std::string& text,
            const std::vector<char>& separators,
            SplitOptions options = SplitOptions::SkipEmpty);

        std::string join(const std::vector<std::string>& pieces, char separator);
        std::string join(const std::vector<std::string>& pieces, const std::string& separator);

        //! Byte-wise case mapping in the current C locale.
        std::string toUpper(const std::string& text);
        std::string toLower(const std::string& text);

        //! Strips carriage returns and line feeds from the end of the text.
        void removeTrailingNewlines(std::string& text);
        std::string removeTrailingNewlines(const std::string& text);

        //! The first `maximum` bytes, followed by "..." when something was cut.
        std::string elide(const std::string& text, size_t maximum);

        //! Equality test (not an ordering).
        bool compare(const std::string& a, const std::string& b, Compare mode = Compare::CaseSensitive);

        bool contains(const std::string& text, const std::string& substring, Compare mode = Compare::CaseSensitive);

        //! "True" or "False".
        std::string getLabel(bool value);

        //! Fast number readers over a character range. They check nothing and
        //! never fail: any text gives some value, length 0 gives 0.
        void fromString(const char* text, size_t length, int32_t& out);
        void fromString(const char* text, size_t length, int64_t& out);
        void fromString(const char* text, size_t length, size_t& out);
        void fromString(const char* text, size_t length, float& out);

        //! One code point per element. Invalid UTF-8 bytes still become characters.
        std::wstring toWide(const std::string& text);
        std::string fromWide(const std::wstring& wide);

        //! Doubles every backslash.
        std::string escape(const std::string& text);
        //! Undoes escape(): a pair of backslashes becomes one.
        std::string unescape(const std::string& text);
    }
}
