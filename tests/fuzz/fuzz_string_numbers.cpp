// The fast number readers of tl::string on any bytes: no crash and no
// undefined arithmetic, and on plain decimal texts the value a careful reader
// gives.

#include "FuzzCheck.h"

#include "tl/String.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The digits of a "[sign]digits" text up to the first NUL, or -1 when some
    // other character comes first.
    int plainDigits(const std::string& text, size_t& start)
    {
        start = !text.empty() && ('-' == text[0] || '+' == text[0]) ? 1 : 0;
        size_t i = start;
        while (i < text.size() && text[i] != 0)
        {
            if (!isDigit(text[i]))
                return -1;
            ++i;
        }
        return static_cast<int>(i - start);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* p = text.data();

    int32_t i32 = 1;
    int64_t i64 = 1;
    size_t sz = 1;
    float f = 1.F;
    tl::string::fromString(p, size, i32);
    tl::string::fromString(p, size, i64);
    tl::string::fromString(p, size, sz);
    tl::string::fromString(p, size, f);

    if (0 == size)
    {
        FUZZ_CHECK(0 == i32 && 0 == i64 && 0 == sz && 0.F == f);
        return 0;
    }

    size_t start = 0;
    const int digits = plainDigits(text, start);
    if (digits >= 0)
    {
        const std::string number = text.substr(0, start + static_cast<size_t>(digits));
        // Short enough not to overflow: the exact value.
        if (digits <= 9)
        {
            FUZZ_CHECK_EQ(static_cast<long long>(i32), std::strtoll(number.c_str(), nullptr, 10));
        }
        if (digits <= 18)
        {
            FUZZ_CHECK_EQ(static_cast<long long>(i64), std::strtoll(number.c_str(), nullptr, 10));
        }
        // A text of digits only (no sign, no NUL) is an unsigned number.
        if (0 == start && static_cast<size_t>(digits) == size && digits <= 19)
        {
            FUZZ_CHECK_EQ(static_cast<unsigned long long>(sz), std::strtoull(number.c_str(), nullptr, 10));
        }
    }

    // A plain decimal "[sign]digits[.digits][e[sign]digits]" never gives NaN,
    // and a short one is close to the correctly rounded value.
    {
        size_t i = !text.empty() && ('-' == text[0] || '+' == text[0]) ? 1 : 0;
        size_t mantissaDigits = 0;
        bool dot = false;
        bool plain = i < text.size();
        for (; i < text.size() && plain; ++i)
        {
            const char c = text[i];
            if (isDigit(c))
                ++mantissaDigits;
            else if ('.' == c && !dot)
                dot = true;
            else
                plain = false;
        }
        if (plain)
        {
            FUZZ_CHECK(!std::isnan(f));
            if (mantissaDigits > 0 && mantissaDigits <= 6)
            {
                const double expected = std::strtod(text.c_str(), nullptr);
                FUZZ_CHECK(std::fabs(static_cast<double>(f) - expected) <= 1e-5 * std::fabs(expected) + 1e-6);
            }
        }
    }
    return 0;
}
