/*
 * Holds the language table and the version, and cuts the first character out of a UTF-8 text as a
 * C string. The two list functions walk the same table up to its null row, so an index into one
 * list fits the other. The character is returned in shared storage, so a caller must copy it
 * before the next call.
 */
#include "qndLanguage.h"

#include <FL/fl_utf8.h>

#include <cstring>

const char* const kLanguages[][2] = {
    {"English", "en.UTF-8"},
    {"Spanish", "es.UTF-8"},
    {"German", "de.UTF-8"},
    {"Hindi", "hi_IN.UTF-8"},
    {"Chinese Simplified", "zh-CN.UTF-8"},
    {"Portuguese", "pt.UTF-8"},
    {"French", "fr.UTF-8"},
    {"Russian", "ru.UTF-8"},
    {"Japanese", "ja.UTF-8"},
    {nullptr, nullptr},
};

const char* select_character(const char* text, bool colon)
{
    // At most four bytes of character, the colon and the NUL.
    static char buffer[7];
    std::memset(buffer, 0, sizeof(buffer));

    int length = 1;
    buffer[0] = text[0];
    if (static_cast<unsigned char>(text[0]) >= 0x80)
    {
        const int announced = fl_utf8len1(text[0]);
        if (announced >= 2)
        {
            // Never look past the end of a cut sequence.
            const char* end = text + ::strnlen(text, static_cast<size_t>(announced));
            int used = 0;
            const unsigned code = fl_utf8decode(text, end, &used);
            // A sequence that decodes as a single byte keeps the raw first byte. A valid two-byte
            // character gives length 2, so the colon goes to index 2 and the NUL to index 3.
            if (used >= 2)
            {
                length = fl_utf8encode(code, buffer);
            }
        }
    }
    if (colon)
    {
        buffer[length++] = ':';
    }
    buffer[length] = '\0';
    return buffer;
}

namespace qnd
{
    const char* const kVersion = "1.8.6";

    const char* version()
    {
        return kVersion;
    }

    std::vector<std::string> getLanguages()
    {
        std::vector<std::string> out;
        for (size_t i = 0; kLanguages[i][0]; ++i)
        {
            out.push_back(kLanguages[i][0]);
        }
        return out;
    }

    std::vector<std::string> getLanguageCodes()
    {
        std::vector<std::string> out;
        for (size_t i = 0; kLanguages[i][1]; ++i)
        {
            out.push_back(kLanguages[i][1]);
        }
        return out;
    }
}
