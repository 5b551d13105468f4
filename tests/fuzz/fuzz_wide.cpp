// toWide and fromWide: every byte becomes some character, valid UTF-8 comes
// back unchanged, and every Unicode scalar value survives the trip through
// UTF-8.

#include "FuzzCheck.h"

#include "tl/String.h"

#include <cstdint>
#include <string>

namespace
{
    // Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
    bool isValidUtf8(const std::string& text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const size_t n = text.size();
        size_t i = 0;
        while (i < n)
        {
            const unsigned c = p[i];
            size_t length = 0;
            uint32_t cp = 0;
            if (c < 0x80) { ++i; continue; }
            else if (c >= 0xC2 && c <= 0xDF) { length = 2; cp = c & 0x1F; }
            else if (c >= 0xE0 && c <= 0xEF) { length = 3; cp = c & 0x0F; }
            else if (c >= 0xF0 && c <= 0xF4) { length = 4; cp = c & 0x07; }
            else return false;
            if (i + length > n)
                return false;
            for (size_t k = 1; k < length; ++k)
            {
                if ((p[i + k] & 0xC0) != 0x80)
                    return false;
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            if ((3 == length && cp < 0x800) || (4 == length && cp < 0x10000) ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            i += length;
        }
        return true;
    }

    bool isScalar(uint32_t cp)
    {
        return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as UTF-8 text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = tl::string::toWide(text);
    FUZZ_CHECK(wide.size() <= text.size());
    FUZZ_CHECK(text.empty() == wide.empty());
    for (const wchar_t c : wide)
    {
        FUZZ_CHECK(static_cast<uint32_t>(c) <= 0x10FFFF);
    }
    if (isValidUtf8(text))
    {
        FUZZ_CHECK_EQ(tl::string::fromWide(wide), text);
    }

    // The bytes as 32-bit elements: scalar values come back as they were,
    // values beyond Unicode as U+FFFD.
    std::wstring elements;
    std::wstring expected;
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        const uint32_t v = static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
            static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
        // Mostly Unicode values, so that every encoding length is reached;
        // some beyond it, positive and negative as wchar_t.
        const uint32_t top = v >> 30;
        const uint32_t cp = 3 == top ? v : 2 == top ? v & 0x7FFFFFFFu : v % 0x110000u;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        elements.push_back(static_cast<wchar_t>(cp));
        expected.push_back(static_cast<wchar_t>(isScalar(cp) ? cp : 0xFFFD));
    }
    const std::string encoded = tl::string::fromWide(elements);
    FUZZ_CHECK(isValidUtf8(encoded));
    FUZZ_CHECK(tl::string::toWide(encoded) == expected);
    return 0;
}
