#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <type_traits>

namespace tl
{
    namespace json
    {
        //! A JSON number as the integer type T. The JSON library converts a
        //! floating number with a plain cast, undefined beyond T's range; such
        //! a number is the library's own overflow error (406) instead.
        template <typename T>
        T getInteger(const nlohmann::json& json)
        {
            static_assert(std::is_integral_v<T>);
            if (json.is_number_float())
            {
                const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
                const double lower = std::is_signed_v<T> ? -upper : 0.0;
                const double value = std::trunc(json.get<double>());
                if (!(value >= lower && value < upper))
                {
                    throw nlohmann::json::out_of_range::create(
                        406, "number overflow converting " + json.dump(), &json);
                }
            }
            return json.get<T>();
        }
    }
}
