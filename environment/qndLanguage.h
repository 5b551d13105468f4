#pragma once

#include <string>
#include <vector>

//! The interface languages: rows of { name shown to the user, locale code },
//! ended by a row of two nulls.
extern const char* const kLanguages[][2];

//! The first character of a UTF-8 text, followed by ':' when asked. The
//! result lives in one static buffer that each call overwrites.
const char* select_character(const char* text, bool colon);

namespace qnd
{
    //! The program version.
    extern const char* const kVersion;

    const char* version();

    //! The names of kLanguages, in table order.
    std::vector<std::string> getLanguages();

    //! The locale codes of kLanguages, in table order.
    std::vector<std::string> getLanguageCodes();
}
