// select_character on any NUL-terminated text: it reads nothing past the NUL,
// returns one whole character (or the first byte of a broken one) and the
// colon when asked.

#include "FuzzCheck.h"

#include "qndLanguage.h"

#include <FL/fl_utf8.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (0 == size)
        return 0;
    const bool colon = data[0] & 1;

    // Exactly the bytes and the NUL, so that any read beyond is caught.
    const size_t n = size - 1;
    char* text = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(text, data + 1, n);
    text[n] = '\0';
    const size_t textLength = std::strlen(text);

    const std::string result = select_character(text, colon);
    const std::string character = colon && !result.empty() ? result.substr(0, result.size() - 1) : result;

    if (0 == textLength)
    {
        FUZZ_CHECK(result.empty());
    }
    else
    {
        FUZZ_CHECK(!result.empty());
        if (colon)
            FUZZ_CHECK(':' == result.back());
        FUZZ_CHECK(character.size() >= 1 && character.size() <= 4);
        const auto first = static_cast<unsigned char>(text[0]);
        if (first < 0x80)
        {
            FUZZ_CHECK_EQ(character, std::string(1, text[0]));
        }
        else if (1 == character.size())
        {
            // A broken character: its first byte alone.
            FUZZ_CHECK_EQ(character, std::string(1, text[0]));
            int used = 0;
            const int announced = fl_utf8len1(text[0]);
            if (announced >= 2)
                (void)fl_utf8decode(text, text + strnlen(text, static_cast<size_t>(announced)), &used);
            FUZZ_CHECK(used < 2);
        }
        else
        {
            // A whole character: what the decoder reads at the start of the
            // text, encoded again.
            int used = 0;
            const unsigned code = fl_utf8decode(text, text + textLength, &used);
            char encoded[8];
            const int length = fl_utf8encode(code, encoded);
            FUZZ_CHECK(used >= 2 && static_cast<size_t>(used) <= textLength);
            FUZZ_CHECK_EQ(character, std::string(encoded, static_cast<size_t>(length)));
        }
    }
    std::free(text);
    return 0;
}
