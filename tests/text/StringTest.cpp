#include "tl/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <type_traits>

using namespace tl::string;

namespace
{
    using Pieces = std::vector<std::string>;

    //! A text and the value a number reader gives for it.
    template <typename T>
    struct Read
    {
        std::string text;
        T expected;
    };

    // Each read starts from 99, so that a value left alone shows. A float
    // compares exactly where it is 0 or infinite, else to a few ULPs.
    template <typename T>
    void expectReads(const std::vector<Read<T> >& cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.text);
            T out = T(99);
            fromString(c.text.data(), c.text.size(), out);
            if constexpr (std::is_floating_point_v<T>)
            {
                if (std::isinf(c.expected) || c.expected == T(0))
                {
                    EXPECT_EQ(out, c.expected);
                }
                else
                {
                    EXPECT_FLOAT_EQ(out, c.expected);
                }
            }
            else
            {
                EXPECT_EQ(out, c.expected);
            }
        }

        // Length 0 reads nothing at all.
        T out = T(99);
        fromString(nullptr, 0, out);
        EXPECT_EQ(out, T(0));
    }
}

TEST(TextString, SplitOneSeparator)
{
    struct Case
    {
        std::string text;
        SplitOptions options;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        { "a,,b", SplitOptions::SkipEmpty, { "a", "b" } },
        { "a,,b", SplitOptions::KeepEmpty, { "a", "", "b" } },
        { ",a", SplitOptions::KeepEmpty, { "a" } },
        { "a,", SplitOptions::KeepEmpty, { "a" } },
        { ",,a", SplitOptions::KeepEmpty, { "", "a" } },
        { "a,,", SplitOptions::KeepEmpty, { "a", "" } },
        { ",,,", SplitOptions::KeepEmpty, { "", "" } },
        { ",,,", SplitOptions::SkipEmpty, {} },
        { "", SplitOptions::SkipEmpty, {} },
        { "", SplitOptions::KeepEmpty, {} },
        { ",", SplitOptions::SkipEmpty, {} },
        { ",", SplitOptions::KeepEmpty, {} },
        { "abc", SplitOptions::KeepEmpty, { "abc" } },
        { "a,b,c", SplitOptions::SkipEmpty, { "a", "b", "c" } },
        // Any other option value behaves as SkipEmpty.
        { "a,,b", static_cast<SplitOptions>(7), { "a", "b" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "' options " + std::to_string(static_cast<int>(c.options)));
        EXPECT_EQ(split(c.text, ',', c.options), c.expected);
    }
}

TEST(TextString, SplitSeparatorSet)
{
    struct Case
    {
        std::string text;
        std::vector<char> separators;
        SplitOptions options;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        { "a;b,c", { ',', ';' }, SplitOptions::SkipEmpty, { "a", "b", "c" } },
        { "a;,b", { ',', ';' }, SplitOptions::KeepEmpty, { "a", "", "b" } },
        { "a;,b", { ',', ';' }, SplitOptions::SkipEmpty, { "a", "b" } },
        { "a;b,c", {}, SplitOptions::SkipEmpty, { "a;b,c" } },
        { "", {}, SplitOptions::KeepEmpty, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text, c.separators, c.options), c.expected);
    }
}

TEST(TextString, Join)
{
    EXPECT_EQ(join({ "a", "b", "c" }, ','), "a,b,c");
    EXPECT_EQ(join({ "a", "b", "c" }, std::string(", ")), "a, b, c");
    EXPECT_EQ(join({ "a" }, ','), "a");
    EXPECT_EQ(join({}, ','), "");
    EXPECT_EQ(join({}, std::string("--")), "");
    EXPECT_EQ(join({ "", "" }, ','), ",");
}

TEST(TextString, CaseMappingIsByteWise)
{
    EXPECT_EQ(toUpper("Hello, World 1"), "HELLO, WORLD 1");
    EXPECT_EQ(toLower("Hello, World 1"), "hello, world 1");
    EXPECT_EQ(toUpper(""), "");

    // Bytes above 0x7F (UTF-8 sequences, stray bytes) pass through unchanged
    // in the C locale, and the length never changes.
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c)
    {
        high.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(toUpper(high), high);
    EXPECT_EQ(toLower(high), high);
    EXPECT_EQ(toUpper("caf\xC3\xA9"), "CAF\xC3\xA9");
}

TEST(TextString, RemoveTrailingNewlines)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "line\r\n\n", "line" },
        { "a\nb\n", "a\nb" },
        { "\r\n\r\n", "" },
        { "", "" },
        { "line", "line" },
        { "line \n", "line " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string constant = c.text;
        EXPECT_EQ(removeTrailingNewlines(constant), c.expected);
        EXPECT_EQ(constant, c.text);
        std::string inPlace = c.text;
        removeTrailingNewlines(inPlace);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(TextString, Elide)
{
    struct Case
    {
        std::string text;
        size_t maximum;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "abcdef", 3, "abc..." },
        { "abc", 3, "abc" },
        { "abc", 0, "..." },
        { "", 0, "" },
        { "abc", std::numeric_limits<size_t>::max(), "abc" },
        // Counted in bytes: a two-byte character may be cut.
        { "\xC3\xA9t\xC3\xA9", 1, "\xC3..." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text + " " + std::to_string(c.maximum));
        EXPECT_EQ(elide(c.text, c.maximum), c.expected);
    }
}

TEST(TextString, CompareAndContains)
{
    struct Case
    {
        std::string a;
        std::string b;
        Compare mode;
        bool equal;
        bool contained;
    };
    const std::vector<Case> cases = {
        { "Name", "name", Compare::CaseInsensitive, true, true },
        { "Name", "name", Compare::CaseSensitive, false, false },
        { "Name", "Name", Compare::CaseSensitive, true, true },
        { "ab", "abc", Compare::CaseSensitive, false, false },
        { "ab", "ABC", Compare::CaseInsensitive, false, false },
        { "abc", "ab", Compare::CaseInsensitive, false, true },
        { "Hello", "ELL", Compare::CaseInsensitive, false, true },
        { "Hello", "ELL", Compare::CaseSensitive, false, false },
        { "Hello", "", Compare::CaseSensitive, false, true },
        { "", "", Compare::CaseSensitive, true, true },
        { "", "", Compare::CaseInsensitive, true, true },
        { "\xC3\xA9", "\xC3\x89", Compare::CaseInsensitive, false, false },
        { "Name", "Name", static_cast<Compare>(2), false, false },
        { "", "", static_cast<Compare>(-1), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("'" + c.a + "' '" + c.b + "' mode " + std::to_string(static_cast<int>(c.mode)));
        EXPECT_EQ(compare(c.a, c.b, c.mode), c.equal);
        EXPECT_EQ(contains(c.a, c.b, c.mode), c.contained);
    }
}

TEST(TextString, BoolLabel)
{
    EXPECT_EQ(getLabel(true), "True");
    EXPECT_EQ(getLabel(false), "False");
}

TEST(TextString, FromStringInt32)
{
    expectReads<int32_t>({
        { "-42", -42 },
        { "+7", 7 },
        { std::string("12\0", 3), 12 },
        { "0", 0 },
        { "1a", 59 },
        { "-", 0 },
        { "2147483647", std::numeric_limits<int32_t>::max() },
        { "-2147483648", std::numeric_limits<int32_t>::min() },
        { "-2147483647", -2147483647 },
        { "000123", 123 },
    });
}

TEST(TextString, FromStringInt64)
{
    expectReads<int64_t>({
        { "-42", -42 },
        { "+7", 7 },
        { std::string("12\0" "34", 5), 12 },
        { "9223372036854775807", std::numeric_limits<int64_t>::max() },
        { "-9223372036854775808", std::numeric_limits<int64_t>::min() },
        { "4294967296", 4294967296LL },
    });
}

TEST(TextString, FromStringSize)
{
    expectReads<size_t>({
        { "42", 42 },
        { "18446744073709551615", std::numeric_limits<size_t>::max() },
        // No stop at a NUL: it counts as a digit of value -48.
        { std::string("12\0", 3), 72 },
        { "1a", 59 },
    });
}

TEST(TextString, FromStringFloat)
{
    const float inf = std::numeric_limits<float>::infinity();
    expectReads<float>({
        { "1.5", 1.5F },
        { "-2.25", -2.25F },
        { "+2.25", 2.25F },
        { "1e3", 1000.F },
        { "2.5E-1", .25F },
        { "2.5e+1", 25.F },
        { ".5", .5F },
        { "5.", 5.F },
        { "1e", 1.F },
        { "1e-", 1.F },
        { "1e+", 1.F },
        { "0", 0.F },
        { "1e2000000000", inf },
        { "-1e2000000000", -inf },
        { "1e-2000000000", 0.F },
        { "0e2000000000", 0.F },
        // Exponents beyond any integer type.
        { "1e99999999999999999999999999", inf },
        { "1e-99999999999999999999999999", 0.F },
        { "1e00000000000000000000000003", 1000.F },
        // A mantissa with more digits than a float holds is infinite, not NaN.
        { "1" + std::string(45, '0'), inf },
    });
}

TEST(TextString, FromStringFloatHugeExponentIsFast)
{
    const std::vector<std::string> texts = {
        "1e2000000000", "1e-2000000000", "1.5e2147483647", "1e-2147483648", "1e9223372036854775807" };
    // The reader stops scaling once the value is 0 or infinite, within about
    // a hundred steps: the 500 reads take well under a millisecond, even under
    // the sanitizers. Walking each exponent to its end would take billions of
    // steps per text, minutes in all. The bound lies orders of magnitude from
    // both. What is measured is the work done: the CPU time of this thread,
    // which the machine's load does not add to as it adds to the wall clock.
    const auto threadSeconds = []
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double start = threadSeconds();
    for (int i = 0; i < 100; ++i)
    {
        for (const auto& text : texts)
        {
            float out = 0.F;
            fromString(text.data(), text.size(), out);
            EXPECT_TRUE(out == 0.F || std::isinf(out)) << text;
        }
    }
    EXPECT_LT(threadSeconds() - start, 1.0);
}

TEST(TextString, FromStringReadsBackWrittenNumbers)
{
    // Any value written in decimal reads back as itself, also with a "+" or
    // with leading zeros; texts of other bytes are left to the fuzz target.
    std::mt19937_64 random(1234);
    std::uniform_int_distribution<int> zeros(1, 3);
    auto readsBack = [&](auto value, const std::string& text) {
        using T = decltype(value);
        const bool negative = '-' == text[0];
        const std::string sign = negative ? "-" : "";
        std::vector<std::string> texts = { text, sign + std::string(zeros(random), '0') + text.substr(sign.size()) };
        if (!negative && std::is_signed_v<T>)
            texts.push_back("+" + text);
        for (const auto& t : texts)
        {
            T out = T(99);
            fromString(t.data(), t.size(), out);
            EXPECT_EQ(out, value) << t;
        }
    };
    auto readsBackInteger = [&](auto value) { readsBack(value, std::to_string(value)); };

    readsBackInteger(std::numeric_limits<int32_t>::min());
    readsBackInteger(std::numeric_limits<int32_t>::max());
    readsBackInteger(std::numeric_limits<int64_t>::min());
    readsBackInteger(std::numeric_limits<int64_t>::max());
    readsBackInteger(std::numeric_limits<size_t>::max());
    // A float holds every integer up to 2^24 exactly, and so does its sum.
    readsBack(16777216.F, "16777216");
    readsBack(-16777216.F, "-16777216.0");

    std::uniform_int_distribution<int32_t> any32(std::numeric_limits<int32_t>::min());
    std::uniform_int_distribution<int64_t> any64(std::numeric_limits<int64_t>::min());
    std::uniform_int_distribution<size_t> anySize;
    std::uniform_int_distribution<int32_t> exact(-(1 << 24), 1 << 24);
    for (int i = 0; i < 20000 && !::testing::Test::HasFailure(); ++i)
    {
        readsBackInteger(any32(random));
        readsBackInteger(any64(random));
        readsBackInteger(anySize(random));
        const int32_t whole = exact(random);
        readsBack(static_cast<float>(whole), std::to_string(whole));
        readsBack(static_cast<float>(whole), std::to_string(whole) + ".0e0");
    }
}

TEST(TextString, Wide)
{
    struct Case
    {
        std::string text;
        std::wstring wide;
        bool roundTrips;
    };
    const std::vector<Case> cases = {
        { "", L"", true },
        { "a\xC3\xA9", { 0x61, 0xE9 }, true },
        { "\xE2\x82\xAC", { 0x20AC }, true },
        { "\xF0\x9F\x98\x80", { 0x1F600 }, true },
        { std::string("a\0b", 3), { 0x61, 0, 0x62 }, true },
        // Bytes that start no valid sequence become characters of their own.
        { "\xE9", { 0xE9 }, false },
        { "\x80", { 0x20AC }, false },
        { "\xC3", { 0xC3 }, false },
        { "\xE2\x82", { 0xE2, 0x201A }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::wstring wide = toWide(c.text);
        EXPECT_EQ(wide, c.wide);
        if (c.roundTrips)
        {
            EXPECT_EQ(fromWide(wide), c.text);
        }
    }

    // Values that are no code point are written as U+FFFD.
    EXPECT_EQ(fromWide(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(fromWide(std::wstring(1, static_cast<wchar_t>(-1))), "\xEF\xBF\xBD");
    EXPECT_EQ(fromWide(L""), "");
}

TEST(TextString, WideArbitraryBytes)
{
    // Every byte ends up in some character and nothing reads past the end.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 5000; ++i)
    {
        std::string text;
        const int n = i % 17;
        for (int j = 0; j < n; ++j)
        {
            text.push_back(static_cast<char>(byte(random)));
        }
        const std::wstring wide = toWide(text);
        EXPECT_LE(wide.size(), text.size());
        EXPECT_EQ(wide.empty(), text.empty());
        // Encoding what was decoded is stable from then on.
        const std::string again = fromWide(wide);
        EXPECT_EQ(fromWide(toWide(again)), again);
    }
}

TEST(TextString, Escape)
{
    struct Case
    {
        std::string text;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        { "", "" },
        { "a\\b", "a\\\\b" },
        { "\\", "\\\\" },
        { "C:\\dir\\file", "C:\\\\dir\\\\file" },
        { "plain \"text\"\n", "plain \"text\"\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape(c.text), c.escaped);
        EXPECT_EQ(unescape(c.escaped), c.text);
    }

    struct Unescape
    {
        std::string text;
        std::string expected;
    };
    const std::vector<Unescape> unescapes = {
        { "\\\\\\", "\\\\" },
        { "\\", "\\" },
        { "a\\b", "a\\b" },
        { "\\\\\\\\\\", "\\\\\\" },
    };
    for (const auto& c : unescapes)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unescape(c.text), c.expected);
    }
}
