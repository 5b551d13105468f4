/*
 * Tests numeric ranges in two forms: text such as "1-10" and a JSON array of two numbers. In text
 * the minus sign is separator, sign or part of an exponent, and the tables fix which reading wins
 * for each element type. A failed read must leave the target range as it was, with ParseError for
 * text and the JSON library's own errors for JSON. Helper templates at the top repeat the same
 * checks across element types, and the random test reads back what was written in both forms.
 */
#include "tl/Error.h"
#include "tl/Range.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <random>
#include <sstream>

using namespace tl::math;
using tl::error::ParseError;

namespace
{
    // Uses the stream's default precision of six digits, which suits messages and simple values.
    // Round-trip checks need a stream of their own with higher precision.
    template <typename T>
    std::string write(const Range<T>& range)
    {
        std::ostringstream os;
        os << range;
        return os.str();
    }

    // Reads the first word only and ignores the rest of the text. A ParseError passes through to
    // the caller.
    template <typename T>
    Range<T> read(const std::string& text)
    {
        std::istringstream is(text);
        Range<T> range;
        is >> range;
        return range;
    }

    // A JSON end beyond the type is the JSON library's overflow error (406),
    // and the range keeps its value.
    template <typename T>
    void expectJsonOverflow(const std::string& text)
    {
        SCOPED_TRACE(text);
        // The start value differs from a default range, so both a reset to zero and a
        // half-finished write show up in the final comparison.
        const Range<T> before(T(7), T(8));
        Range<T> range = before;
        // A plain EXPECT_THROW could not look at the id, and out_of_range is also thrown for a
        // missing array index, which would be a different failure.
        try
        {
            from_json(nlohmann::json::parse(text), range);
            // Records the failure without leaving the function, so the comparison at the end still
            // runs.
            ADD_FAILURE() << "read as " << range.min << ".." << range.max;
        }
        catch (const nlohmann::json::out_of_range& e)
        {
            EXPECT_EQ(e.id, 406);
        }
        EXPECT_EQ(range, before);
    }

    // A word that holds no range throws and leaves the range as it was.
    template <typename T>
    void expectReadFails(const std::string& text)
    {
        std::istringstream is(text);
        Range<T> range(7, 8);
        EXPECT_THROW(is >> range, ParseError);
        EXPECT_EQ(range, Range<T>(7, 8));
    }

    // Written at full precision, each range reads back as itself.
    template <typename T>
    void expectTextRoundTrips(const std::vector<Range<T> >& ranges)
    {
        for (const auto& r : ranges)
        {
            SCOPED_TRACE(write(r));
            std::stringstream ss;
            // Gives 9 digits for float and 17 for double, enough to restore the exact value. For
            // integer types the constant is 0, which does no harm because precision does not
            // affect integer output.
            ss.precision(std::numeric_limits<T>::max_digits10);
            ss << r;
            Range<T> back;
            ss >> back;
            EXPECT_EQ(back, r);
        }
    }
}

TEST(TextRange, OrderingConstructor)
{
    // The constructor sorts its arguments, so min never exceeds max for ordered values, whichever
    // order the caller uses.
    EXPECT_EQ(IntRange(10, 1), IntRange(1, 10));
    EXPECT_EQ(IntRange(10, 1).min, 1);
    EXPECT_EQ(IntRange(10, 1).max, 10);
    EXPECT_EQ(IntRange(5, 5).getMin(), 5);
    EXPECT_EQ(IntRange(5, 5).getMax(), 5);
    EXPECT_EQ(IntRange(), IntRange(0, 0));
    EXPECT_TRUE(Int64Range(-3, 3).contains(-3));
    EXPECT_TRUE(Int64Range(-3, 3).contains(3));
    EXPECT_FALSE(Int64Range(-3, 3).contains(4));
    // Both ends belong to the range: 1 to 5 and 5 to 9 share the 5, while 1 to 5 and 6 to 9 share
    // nothing.
    EXPECT_TRUE(IntRange(1, 5).intersects(IntRange(5, 9)));
    EXPECT_FALSE(IntRange(1, 5).intersects(IntRange(6, 9)));
    EXPECT_EQ(FloatRange(1.5F, -.5F), FloatRange(-.5F, 1.5F));
}

TEST(TextRange, Write)
{
    EXPECT_EQ(write(IntRange(1, 10)), "1-10");
    EXPECT_EQ(write(FloatRange(.5F, 1.5F)), "0.5-1.5");
    EXPECT_EQ(write(DoubleRange(.5, 1.5)), "0.5-1.5");
    EXPECT_EQ(write(SizeRange(0, 7)), "0-7");
    // Negative ends are written without brackets, so the first minus here is a sign and the second
    // the separator. The reader has to sort that out again.
    EXPECT_EQ(write(Int64Range(-5, 3)), "-5-3");
    EXPECT_EQ(write(IntRange(-10, -5)), "-10--5");
}

TEST(TextRange, ReadInt)
{
    struct Case
    {
        std::string text;
        IntRange expected;
    };
    // Once a word splits into two parts, each part is read as far as it makes a number: "1-10x"
    // stops at the x, and a part that starts with a letter counts as 0. The resulting ends are
    // then sorted.
    const std::vector<Case> cases = {
        { "1-10", IntRange(1, 10) },
        { "10-1", IntRange(1, 10) },
        { "5-5", IntRange(5, 5) },
        { "  1-10  ", IntRange(1, 10) },
        { "a-b", IntRange(0, 0) },
        { "1-10x", IntRange(1, 10) },
        { "x1-10", IntRange(0, 10) },
        // Negative ends: a '-' at the start, or right after the separator, is a sign.
        { "-5-3", IntRange(-5, 3) },
        { "-10--5", IntRange(-10, -5) },
        { "1--5", IntRange(-5, 1) },
        { "-3--3", IntRange(-3, -3) },
        { "-2147483648-2147483647", IntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()) },
        // Beyond the type: the extractor's limit value.
        { "99999999999-1", IntRange(1, std::numeric_limits<int32_t>::max()) },
        { "-99999999999-1", IntRange(std::numeric_limits<int32_t>::min(), 1) },
        // Other runs of minus signs separate as single ones.
        { "1---2", IntRange(1, 2) },
        { "--1-2", IntRange(1, 2) },
        { "1-2-", IntRange(1, 2) },
        // Ends of a million digits.
        { std::string(1000000, '9') + "-" + std::string(1000000, '1'),
            IntRange(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The second read runs only on a mismatch, to show the parsed range in the message.
        EXPECT_EQ(read<int32_t>(c.text), c.expected) << write(read<int32_t>(c.text));
    }
}

TEST(TextRange, ReadOtherTypes)
{
    EXPECT_EQ(read<float>("1.5-2.25"), FloatRange(1.5F, 2.25F));
    EXPECT_EQ(read<float>("-1.5--0.25"), FloatRange(-1.5F, -.25F));
    // For floating types a minus after the 'e' belongs to the exponent, so the separator is the
    // second minus and the ends are 1e-05 and 1.
    EXPECT_EQ(read<double>("1e-05-1"), DoubleRange(1e-05, 1.0));
    // Four minus signs in four roles: sign, exponent, separator, exponent.
    EXPECT_EQ(read<double>("-1e-05-1E-03"), DoubleRange(-1e-05, 1e-03));
    EXPECT_EQ(read<int64_t>("-9223372036854775808-9223372036854775807"),
        Int64Range(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(read<size_t>("1-10"), SizeRange(1, 10));
    EXPECT_EQ(read<size_t>("0-18446744073709551615"), SizeRange(0, std::numeric_limits<size_t>::max()));
    // A size has no sign: every minus sign separates.
    EXPECT_EQ(read<size_t>("-5-3"), SizeRange(3, 5));
    // In an integer range 'e' is no exponent.
    EXPECT_EQ(read<int32_t>("1e-5"), IntRange(1, 5));
}

TEST(TextRange, ReadErrors)
{
    // A range needs exactly two numbers: "5" and "-5" hold one, "1-2-3" three, blank text none.
    // The million minus signs at the end would exhaust the stack of a reader that recursed once
    // per character.
    const std::vector<std::string> texts = {
        "5", "1-2-3", "", "   ", "-5", "5-", "-", "--", "1-", "-1-", "1-2--3", "-1--2-3", "abc",
        std::string(1000000, '-') };
    for (const auto& text : texts)
    {
        SCOPED_TRACE("'" + text + "'");
        // The same words go through a signed, a floating and an unsigned type, because each treats
        // the minus sign by different rules.
        expectReadFails<int32_t>(text);
        expectReadFails<double>(text);
        expectReadFails<size_t>(text);
    }
}

TEST(TextRange, RandomRangesReadBackUnchanged)
{
    // Any range, written as text at full precision or as JSON, reads back as
    // itself; words of other characters are left to the fuzz target.
    std::mt19937_64 random(7);
    // Takes the element type from the range itself, so one lambda serves all range types used
    // below.
    auto readsBack = [](auto range) {
        using T = decltype(range.min);
        const std::string text = write(range);
        std::stringstream ss;
        ss.precision(std::numeric_limits<T>::max_digits10);
        ss << range;
        decltype(range) back(T(1), T(2));
        ss >> back;
        EXPECT_EQ(back, range) << ss.str();
        // Going through dump and parse tests the printed digits, not just the stored value. A
        // float widens to double without loss and narrows back to the same float.
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(range).dump()).get<decltype(range)>(), range) << text;
    };
    // The argument only selects the type: 0.F gives floats, 0.0 gives doubles.
    auto anyFloat = [&random](auto kind) {
        // Every finite bit pattern: subnormals, zeros of both signs, extremes.
        using T = decltype(kind);
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        T value;
        do
        {
            // For float the cast keeps the low 32 bits of the 64-bit draw.
            const Bits bits = static_cast<Bits>(random());
            // Copying the bytes is a defined way to turn a bit pattern into a floating value,
            // unlike reading through a cast pointer.
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        return value;
    };
    // The upper bound defaults to the type's maximum, so naming the minimum opens the full width.
    // The size distribution needs no argument because it already starts at 0.
    std::uniform_int_distribution<int32_t> any32(std::numeric_limits<int32_t>::min());
    std::uniform_int_distribution<int64_t> any64(std::numeric_limits<int64_t>::min());
    std::uniform_int_distribution<size_t> anySize;
    // Small numbers make equal ends, zeros and short negative pairs such as "-3--3" common, which
    // full-width draws would almost never produce.
    std::uniform_int_distribution<int32_t> small(-20, 20);
    // Stops after the first pass that fails, so one defect does not fill the log with thousands of
    // messages.
    for (int i = 0; i < 5000 && !::testing::Test::HasFailure(); ++i)
    {
        // The seed is fixed, but the two draws in one argument list have no set order, so the
        // values can differ between compilers.
        readsBack(IntRange(any32(random), any32(random)));
        readsBack(IntRange(small(random), small(random)));
        readsBack(Int64Range(any64(random), any64(random)));
        readsBack(SizeRange(anySize(random), anySize(random)));
        readsBack(FloatRange(anyFloat(0.F), anyFloat(0.F)));
        readsBack(DoubleRange(anyFloat(0.0), anyFloat(0.0)));
    }
}

TEST(TextRange, ReadTakesOneWord)
{
    // Blanks end a word, so only "1" is taken here, and one number is no range.
    std::istringstream is("1 - 10");
    IntRange range(7, 8);
    EXPECT_THROW(is >> range, ParseError);
    EXPECT_EQ(range, IntRange(7, 8));
    std::string rest;
    // This works only because the failed read left no fail flag; otherwise getline would return
    // nothing.
    std::getline(is, rest);
    EXPECT_EQ(rest, " - 10");

    std::istringstream two("1-2 3-4");
    IntRange a;
    IntRange b;
    two >> a >> b;
    EXPECT_EQ(a, IntRange(1, 2));
    EXPECT_EQ(b, IntRange(3, 4));
    // Both words are used up, so a third read is an error instead of quietly keeping the old
    // range.
    EXPECT_THROW(two >> a, ParseError);
}

TEST(TextRange, TextRoundTrip)
{
    expectTextRoundTrips<int32_t>({
        { 1, 10 }, { -5, 3 }, { -10, -5 }, { 0, 0 }, { -1, -1 },
        { std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() } });
    expectTextRoundTrips<int64_t>({
        { -100000000000LL, -7 }, { std::numeric_limits<int64_t>::min(), 0 } });
    expectTextRoundTrips<size_t>({ { 0, 1 }, { 5, std::numeric_limits<size_t>::max() } });
    // Very small and very large values are written with exponents. The last pair combines a
    // leading sign, the separator, a second sign and a negative exponent in one word.
    expectTextRoundTrips<float>({
        { .5F, 1.5F }, { -2.5F, -.125F }, { 1e-5F, 1.F }, { -1e-7F, 1e20F }, { -1e30F, -1e-30F } });
    expectTextRoundTrips<double>({ { -1e-300, 1e300 }, { -0.1, 0.7 } });
}

TEST(TextRange, JsonWrite)
{
    // The value starts as a string, which to_json has to replace with an array.
    nlohmann::json json = "something";
    to_json(json, IntRange(1, 10));
    EXPECT_EQ(json.dump(), "[1,10]");
    EXPECT_TRUE(json[0].is_number_integer());

    const nlohmann::json negative = Int64Range(-5, -1);
    EXPECT_EQ(negative.dump(), "[-5,-1]");

    // The largest size does not fit a signed 64-bit number, so the ends must be stored as
    // unsigned.
    const nlohmann::json sizes = SizeRange(1, std::numeric_limits<size_t>::max());
    EXPECT_TRUE(sizes[0].is_number_unsigned());
    EXPECT_TRUE(sizes[1].is_number_unsigned());
    EXPECT_EQ(sizes[1].get<size_t>(), std::numeric_limits<size_t>::max());

    // The result is compared after reading back, not as text: .1F widened to double no longer
    // prints as 0.1.
    const nlohmann::json floats = FloatRange(.1F, 2.5F);
    EXPECT_TRUE(floats[0].is_number_float());
    EXPECT_EQ(floats.get<FloatRange>(), FloatRange(.1F, 2.5F));
    EXPECT_EQ(nlohmann::json(DoubleRange(-.1, 1e300)).get<DoubleRange>(), DoubleRange(-.1, 1e300));
}

TEST(TextRange, JsonRead)
{
    struct Case
    {
        std::string json;
        IntRange expected;
    };
    // Only the first two elements count, in either order, and a fraction is cut off toward zero:
    // 1.9 becomes 1.
    const std::vector<Case> cases = {
        { "[1,10]", IntRange(1, 10) },
        { "[10,1]", IntRange(1, 10) },
        { "[1,2,3]", IntRange(1, 2) },
        { "[-4,-9]", IntRange(-9, -4) },
        { "[1.9,3]", IntRange(1, 3) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // No row expects this start value, so a read that writes nothing fails.
        IntRange range(100, 200);
        from_json(nlohmann::json::parse(c.json), range);
        EXPECT_EQ(range, c.expected);
    }
    EXPECT_EQ(nlohmann::json::parse("[3,4]").get<SizeRange>(), SizeRange(3, 4));
    EXPECT_EQ(nlohmann::json::parse("[3,-4]").get<Int64Range>(), Int64Range(-4, 3));
    EXPECT_EQ(nlohmann::json::parse("[0.5,1]").get<DoubleRange>(), DoubleRange(.5, 1.0));
}

TEST(TextRange, JsonReadErrors)
{
    struct Case
    {
        std::string json;
        bool outOfRange; // else a type error
    };
    // A short array is out of range because an index is missing. A wrong kind, whether the whole
    // value or one element, is a type error.
    const std::vector<Case> cases = {
        { "[1]", true },
        { "[]", true },
        { "5", false },
        { "null", false },
        { "\"1-10\"", false },
        { "{\"min\":1,\"max\":2}", false },
        { "[\"1\",2]", false },
        { "[1,null]", false },
        { "[1,[2]]", false },
        // A float beyond the integer type is an overflow, not a wrapped value.
        { "[1e300,0]", true },
        { "[0,-1e300]", true },
        { "[0,3e9]", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto json = nlohmann::json::parse(c.json);
        IntRange range(7, 8);
        if (c.outOfRange)
        {
            EXPECT_THROW(from_json(json, range), nlohmann::json::out_of_range);
        }
        else
        {
            EXPECT_THROW(from_json(json, range), nlohmann::json::type_error);
        }
        // In rows such as "[1,null]" the first end is valid and the second is not, so both must be
        // converted before the range is changed.
        EXPECT_EQ(range, IntRange(7, 8));
    }

    // Limits of each integer type: the last representable values are taken.
    Int64Range wide;
    // The largest int64_t is about 9.22e18, so 9.3e18 lies beyond it and 9.2e18 on the next line
    // still fits.
    EXPECT_THROW(from_json(nlohmann::json::parse("[0,9.3e18]"), wide), nlohmann::json::out_of_range);
    EXPECT_NO_THROW(from_json(nlohmann::json::parse("[0,9.2e18]"), wide));
    SizeRange sizes(1, 2);
    EXPECT_THROW(from_json(nlohmann::json::parse("[-1.0,2]"), sizes), nlohmann::json::out_of_range);
    EXPECT_THROW(from_json(nlohmann::json::parse("[0,2e19]"), sizes), nlohmann::json::out_of_range);
    EXPECT_EQ(sizes, SizeRange(1, 2));
    // The limit applies to the truncated value: -0.5 becomes 0 and is accepted, while -1.0 above
    // is refused.
    EXPECT_NO_THROW(from_json(nlohmann::json::parse("[-0.5,2]"), sizes));
    EXPECT_EQ(sizes, SizeRange(0, 2));
}

TEST(TextRange, JsonIntegersBeyondTheType)
{
    // These ends are JSON integers, not floats, so they test a separate kind of number. For
    // int32_t the rows include the first value past each limit, 2147483648 and -2147483649.
    expectJsonOverflow<int32_t>("[3000000000,0]");
    expectJsonOverflow<int32_t>("[0,-3000000000]");
    expectJsonOverflow<int32_t>("[2147483648,0]");
    expectJsonOverflow<int32_t>("[-2147483649,0]");
    // One above the int64_t maximum. The parser holds it as unsigned, so a plain cast would turn
    // it negative.
    expectJsonOverflow<int64_t>("[9223372036854775808,0]");
    expectJsonOverflow<int64_t>("[0,18446744073709551615]");
    expectJsonOverflow<size_t>("[-1,2]");
    expectJsonOverflow<size_t>("[0,-9223372036854775808]");

    // The type's own limits are taken as they are.
    EXPECT_EQ(nlohmann::json::parse("[2147483647,-2147483648]").get<IntRange>(),
        IntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // The larger end comes first, so sorting is tested at the limits as well.
    EXPECT_EQ(nlohmann::json::parse("[9223372036854775807,-9223372036854775808]").get<Int64Range>(),
        Int64Range(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(nlohmann::json::parse("[0,18446744073709551615]").get<SizeRange>(),
        SizeRange(0, std::numeric_limits<size_t>::max()));
}
