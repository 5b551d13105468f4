#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tl
{
    namespace json
    {
        //! A JSON number as the integer type T. The JSON library converts a
        //! number beyond T's range with a plain cast, wrapping an integer and
        //! undefined for a floating number; either is the library's own
        //! overflow error (406) instead.
        template <typename T>
        T getInteger(const nlohmann::json& json)
        {
            static_assert(std::is_integral_v<T>);
            bool fits = true;
            if (json.is_number_unsigned())
            {
                fits = json.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
            }
            else if (json.is_number_integer())
            {
                // Stored signed: a negative value, or one the library read as such.
                const int64_t value = json.get<int64_t>();
                fits = value < 0 ?
                    std::is_signed_v<T> && value >= static_cast<int64_t>(std::numeric_limits<T>::min()) :
                    static_cast<uint64_t>(value) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
            }
            else if (json.is_number_float())
            {
                const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
                const double lower = std::is_signed_v<T> ? -upper : 0.0;
                const double value = std::trunc(json.get<double>());
                fits = value >= lower && value < upper;
            }
            if (!fits)
            {
                throw nlohmann::json::out_of_range::create(
                    406, "number overflow converting " + json.dump(), &json);
            }
            return json.get<T>();
        }
    }
}
