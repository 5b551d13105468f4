// split, join and the case-aware tests on any text: the pieces hold no
// separator and join back to the text with its separator runs collapsed; the
// empty pieces of KeepEmpty are exactly the doubled separators.

#include "FuzzCheck.h"

#include "tl/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    // The text with leading and trailing separators dropped and every run of
    // separators made one.
    std::string collapse(const std::string& text, char separator)
    {
        std::string out;
        bool pending = false;
        for (const char c : text)
        {
            if (c == separator)
            {
                pending = !out.empty();
                continue;
            }
            if (pending)
                out += separator;
            pending = false;
            out += c;
        }
        return out;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tl::string;
    if (0 == size)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto skip = split(text, separator, SplitOptions::SkipEmpty);
    for (const auto& piece : skip)
    {
        FUZZ_CHECK(!piece.empty());
        FUZZ_CHECK(piece.find(separator) == std::string::npos);
    }
    FUZZ_CHECK_EQ(join(skip, separator), collapse(text, separator));
    FUZZ_CHECK_EQ(join(skip, std::string(1, separator)), join(skip, separator));

    // KeepEmpty: the same non-empty pieces, plus one empty piece for every
    // separator that follows another.
    const auto keep = split(text, separator, SplitOptions::KeepEmpty);
    std::vector<std::string> nonEmpty;
    size_t empties = 0;
    for (const auto& piece : keep)
    {
        if (piece.empty())
            ++empties;
        else
            nonEmpty.push_back(piece);
    }
    FUZZ_CHECK(nonEmpty == skip);
    size_t doubled = 0;
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == separator && text[i - 1] == separator)
            ++doubled;
    FUZZ_CHECK_EQ(empties, doubled);

    // The set form with one character is the same split.
    FUZZ_CHECK(split(text, std::vector<char>{ separator }, SplitOptions::KeepEmpty) == keep);
    FUZZ_CHECK(split(text, std::vector<char>{}, SplitOptions::SkipEmpty) ==
        (text.empty() ? std::vector<std::string>{} : std::vector<std::string>{ text }));

    // Case mapping keeps the length; a text contains itself and its own
    // lower-case form, case ignored.
    FUZZ_CHECK_EQ(toLower(text).size(), text.size());
    FUZZ_CHECK_EQ(toUpper(text).size(), text.size());
    FUZZ_CHECK(compare(text, toLower(text), Compare::CaseInsensitive));
    FUZZ_CHECK(contains(text, toUpper(text), Compare::CaseInsensitive));
    FUZZ_CHECK(contains(text, std::string(), Compare::CaseSensitive));

    const size_t maximum = static_cast<unsigned char>(data[0]) % 16;
    FUZZ_CHECK_EQ(elide(text, maximum), text.size() <= maximum ? text : text.substr(0, maximum) + "...");
    return 0;
}
