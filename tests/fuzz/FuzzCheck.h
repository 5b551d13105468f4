/*
 * A property that does not hold prints its place and source text to standard error and aborts, so
 * a run ends at the first failure. The equality form also prints both values through the show
 * overloads, which quote and escape strings and turn numbers into decimal text. On a mismatch it
 * evaluates both expressions a second time to print them. The macros expand where they are used,
 * so they may name fuzz::show before it is declared here.
 */
#pragma once

// Shared by the fuzz targets: a property check that stops the run with a
// message libFuzzer keeps next to the crashing input.

#include <cstdio>
#include <cstdlib>
#include <string>

// The do/while(0) makes the expansion a single statement, so it can be the body of an unbraced if
// or for. The condition is evaluated exactly once.
#define FUZZ_CHECK(condition)                                                          \
    do                                                                                 \
    {                                                                                  \
        if (!(condition))                                                              \
        {                                                                              \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

// The same with the two values shown.
#define FUZZ_CHECK_EQ(a, b)                                                            \
    do                                                                                 \
    {                                                                                  \
        if (!((a) == (b)))                                                             \
        {                                                                              \
            std::fprintf(stderr, "%s:%d: property failed: %s == %s\n  left:  %s\n  right: %s\n", \
                __FILE__, __LINE__, #a, #b, fuzz::show(a).c_str(), fuzz::show(b).c_str()); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace fuzz
{
    // Printable form of a text: control and high bytes as \xNN.
    inline std::string show(const std::string& text)
    {
        std::string out = "\"";
        for (const char c : text)
        {
            // Where char is signed, a byte such as 0xE9 would widen to a negative int and print as
            // more than two hex digits.
            const auto b = static_cast<unsigned char>(c);
            // The quote and the backslash are escaped too, so a"b shows as "a\x22b" and cannot be
            // taken for the end of the text.
            if (b < 0x20 || b >= 0x7F || '"' == c || '\\' == c)
            {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\x%02X", b);
                out += hex;
            }
            else
            {
                out += c;
            }
        }
        return out + "\"";
    }

    // This overload keeps C strings and literals away from the template below, which would show
    // them as (value). The pointer must not be null.
    inline std::string show(const char* text) { return show(std::string(text)); }
    // The integer widths have separate overloads so that size_t and int64_t match exactly on any
    // platform; a short would go to the template.
    inline std::string show(long long value) { return std::to_string(value); }
    inline std::string show(unsigned long long value) { return std::to_string(value); }
    inline std::string show(long value) { return std::to_string(value); }
    inline std::string show(unsigned long value) { return std::to_string(value); }
    inline std::string show(int value) { return std::to_string(value); }
    inline std::string show(unsigned value) { return std::to_string(value); }
    inline std::string show(bool value) { return value ? "true" : "false"; }
    inline std::string show(double value) { return std::to_string(value); }
    inline std::string show(float value) { return std::to_string(value); }

    // Anything else: no printable form.
    template <typename T>
    std::string show(const T&) { return "(value)"; }
}
