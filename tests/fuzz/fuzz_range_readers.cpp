// The range readers (operator>> and from_json) for every element type on any
// text: a read range is ordered, a failed read leaves the range alone, and a
// range written as text or JSON reads back unchanged.

#include "FuzzCheck.h"

#include "tl/Error.h"
#include "tl/Range.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

namespace
{
    using tl::math::Range;

    // Non-finite ends have no round trip to check: nlohmann writes NaN and infinity as null, and
    // stream extraction does not portably read back the text that << gives for them. Integer types
    // have no such values, so they always pass.
    template <typename T>
    bool isFinite(const Range<T>& r)
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isfinite(r.min) && std::isfinite(r.max);
        return true;
    }

    template <typename T>
    void checkTextRoundTrip(const Range<T>& range)
    {
        if (!isFinite(range))
            return;
        std::ostringstream os;
        // max_digits10 is 9 for float and 17 for double, enough for the decimal text to give back
        // the exact value; the default of 6 would turn 0.1234567 into 0.123457. For integers it is
        // 0, which does not affect how they are written.
        os.precision(std::numeric_limits<T>::max_digits10);
        os << range;
        std::istringstream is(os.str());
        Range<T> back(T(1), T(2));
        is >> back;
        if constexpr (std::is_floating_point_v<T>)
        {
            // Signed zeros are equal as values; that is all a range keeps.
            FUZZ_CHECK(back.min == range.min && back.max == range.max);
        }
        else
        {
            // Both sides take the same cast, so size_t values above the long long maximum still
            // differ here when they differ as ranges.
            FUZZ_CHECK_EQ(static_cast<long long>(back.min), static_cast<long long>(range.min));
            FUZZ_CHECK_EQ(static_cast<long long>(back.max), static_cast<long long>(range.max));
        }
    }

    template <typename T>
    void checkJsonRoundTrip(const Range<T>& range)
    {
        if (!isFinite(range))
            return;
        nlohmann::json json;
        to_json(json, range);
        FUZZ_CHECK(json.is_array() && 2 == json.size());
        // A size_t stored as a signed number would turn negative above the int64_t maximum, so the
        // JSON type is checked as well as the value.
        if constexpr (std::is_unsigned_v<T>)
            FUZZ_CHECK(json[0].is_number_unsigned() && json[1].is_number_unsigned());
        Range<T> back(T(1), T(2));
        from_json(nlohmann::json::parse(json.dump()), back);
        FUZZ_CHECK(back == range);
    }

    template <typename T>
    void checkStream(const std::string& text)
    {
        std::istringstream is(text);
        // The cap of 32 bounds the work on long inputs, and also ends the loop if a reader keeps
        // throwing without putting the stream in a failed state.
        for (int n = 0; n < 32 && is; ++n)
        {
            const Range<T> before(T(3), T(7));
            Range<T> range = before;
            try
            {
                is >> range;
            }
            catch (const tl::error::ParseError&)
            {
                FUZZ_CHECK(range == before);
                continue;
            }
            // Written as a negated "less than" so that a NaN end, which compares false with
            // everything, does not trip it.
            FUZZ_CHECK(!(range.max < range.min));
            checkTextRoundTrip(range);
            checkJsonRoundTrip(range);
        }
    }

    template <typename T>
    void checkJson(const nlohmann::json& json)
    {
        const Range<T> before(T(3), T(7));
        Range<T> range = before;
        try
        {
            from_json(json, range);
        }
        catch (const nlohmann::json::exception&)
        {
            FUZZ_CHECK(range == before);
            return;
        }
        // Elements after the second are tolerated when reading, while to_json must write exactly
        // two.
        FUZZ_CHECK(json.is_array() && json.size() >= 2);
        FUZZ_CHECK(!(range.max < range.min));
        checkJsonRoundTrip(range);
        checkTextRoundTrip(range);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    checkStream<int32_t>(text);
    checkStream<int64_t>(text);
    checkStream<size_t>(text);
    checkStream<float>(text);
    checkStream<double>(text);

    // With exceptions turned off, malformed text gives a discarded value, so such inputs exercise
    // the stream readers only.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded())
    {
        checkJson<int32_t>(json);
        checkJson<int64_t>(json);
        checkJson<size_t>(json);
        checkJson<float>(json);
        checkJson<double>(json);
    }
    return 0;
}
