/*
 * Holds a pair of ordered, inclusive ends and declares its JSON and text forms. The two-argument
 * constructor sorts the ends, and the queries and comparisons rely on that order without checking
 * it. The conversions are plain overloads for five element types, so another element type gets the
 * range itself but no conversion from here.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace tl
{
    namespace math
    {
        //! An inclusive range; `min` is never greater than `max`.
        template <typename T>
        class Range
        {
        public:
            // Gives 0 to 0, which still contains the value 0: the type has no empty state.
            constexpr Range() = default;

            //! Takes the two ends in either order.
            constexpr Range(T a, T b) :
                min(b < a ? b : a),
                max(b > a ? b : a)
            {}

            // Both ends can be written directly, which skips the constructor's sorting; code that
            // does so must keep min no greater than max.
            T min = T(0);
            T max = T(0);

            constexpr T getMin() const { return min; }
            constexpr T getMax() const { return max; }

            constexpr bool contains(T value) const { return value >= min && value <= max; }
            // Ranges that share just an end do intersect: 1-5 meets 5-9, but not 6-9, because 6 >
            // 5.
            constexpr bool intersects(const Range& other) const
            {
                return !(other.max < min || other.min > max);
            }

            constexpr bool operator==(const Range& other) const
            {
                return min == other.min && max == other.max;
            }
            constexpr bool operator!=(const Range& other) const { return !(*this == other); }
            // Orders by minimum, then by maximum: 1-5 comes before 1-9, and both before 2-3.
            constexpr bool operator<(const Range& other) const
            {
                return min < other.min || (min == other.min && max < other.max);
            }
        };

        using IntRange = Range<int32_t>;
        using Int64Range = Range<int64_t>;
        using SizeRange = Range<size_t>;
        using FloatRange = Range<float>;
        using DoubleRange = Range<double>;

        //! JSON form: the array [min, max].
        void to_json(nlohmann::json&, const Range<int32_t>&);
        // The JSON library finds these by argument-dependent lookup, so they must stay in the
        // namespace of Range.
        void to_json(nlohmann::json&, const Range<int64_t>&);
        void to_json(nlohmann::json&, const Range<size_t>&);
        void to_json(nlohmann::json&, const Range<float>&);
        void to_json(nlohmann::json&, const Range<double>&);

        void from_json(const nlohmann::json&, Range<int32_t>&);
        void from_json(const nlohmann::json&, Range<int64_t>&);
        void from_json(const nlohmann::json&, Range<size_t>&);
        void from_json(const nlohmann::json&, Range<float>&);
        void from_json(const nlohmann::json&, Range<double>&);

        //! Text form: minimum, "-", maximum ("1-10", "-5--1").
        std::ostream& operator<<(std::ostream&, const Range<int32_t>&);
        std::ostream& operator<<(std::ostream&, const Range<int64_t>&);
        std::ostream& operator<<(std::ostream&, const Range<size_t>&);
        std::ostream& operator<<(std::ostream&, const Range<float>&);
        std::ostream& operator<<(std::ostream&, const Range<double>&);

        //! Reads one word; throws tl::error::ParseError when it does not hold two ends.
        std::istream& operator>>(std::istream&, Range<int32_t>&);
        // A minus sign can stand beside the separator: in "-5--1" the second dash separates and
        // the third belongs to the maximum.
        std::istream& operator>>(std::istream&, Range<int64_t>&);
        std::istream& operator>>(std::istream&, Range<size_t>&);
        std::istream& operator>>(std::istream&, Range<float>&);
        std::istream& operator>>(std::istream&, Range<double>&);
    }
}
