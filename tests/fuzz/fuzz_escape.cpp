// escape and unescape: unescape undoes escape, escape doubles exactly the
// backslashes, and a text without backslashes passes both unchanged.

#include "FuzzCheck.h"

#include "tl/String.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t backslashes = static_cast<size_t>(std::count(text.begin(), text.end(), '\\'));

    const std::string escaped = tl::string::escape(text);
    FUZZ_CHECK_EQ(escaped.size(), text.size() + backslashes);
    FUZZ_CHECK_EQ(tl::string::unescape(escaped), text);

    const std::string unescaped = tl::string::unescape(text);
    FUZZ_CHECK(unescaped.size() <= text.size());
    std::string withoutBackslashes;
    std::string unescapedWithout;
    for (const char c : text)
        if (c != '\\')
            withoutBackslashes += c;
    for (const char c : unescaped)
        if (c != '\\')
            unescapedWithout += c;
    // Only backslashes are dropped, and a run of n keeps ceil(n / 2).
    FUZZ_CHECK_EQ(unescapedWithout, withoutBackslashes);
    const size_t kept = static_cast<size_t>(std::count(unescaped.begin(), unescaped.end(), '\\'));
    FUZZ_CHECK(kept * 2 >= backslashes && kept <= backslashes);
    if (0 == backslashes)
    {
        FUZZ_CHECK_EQ(escaped, text);
        FUZZ_CHECK_EQ(unescaped, text);
    }
    return 0;
}
